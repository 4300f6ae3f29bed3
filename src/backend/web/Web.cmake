# The web build's settings (./dev web configures it through emcmake): the same sources as the
# native build, the library gaps of emscripten's libc++ filled by Compat.h, and a page around
# the game. Included by CMakeLists.txt before any target; schildwacht_web_targets() after them.
set(WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
set(SCHILDWACHT_WEB_SOUNDS "" CACHE PATH "Folder of the synthesised WAVs (a native build's assets/sounds)")
set(SCHILDWACHT_WEB_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH "The game's font")

# The libraries are static here, and their configs name the static targets so.
foreach(lib SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_image::SDL2_image SDL2_mixer::SDL2_mixer)
  if(NOT TARGET ${lib} AND TARGET ${lib}-static)
    add_library(${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib} INTERFACE ${lib}-static)
  endif()
endforeach()

add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine "SHELL:-include ${WEB_DIR}/Compat.h")
include_directories(BEFORE SYSTEM ${WEB_DIR}/include)  # <coroutine>
add_link_options(-fexceptions)

function(schildwacht_web_targets)
  if(NOT IS_DIRECTORY "${SCHILDWACHT_WEB_SOUNDS}")
    message(FATAL_ERROR "SCHILDWACHT_WEB_SOUNDS must name the folder of the synthesised sounds")
  endif()
  # One frame per requestAnimationFrame through emscripten_set_main_loop: no ASYNCIFY.
  # The saves live in IndexedDB (IDBFS), mounted and loaded by page/pre.js before main.
  # The font goes where the game looks for it on a Debian system.
  target_link_options(schildwacht PRIVATE
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576
    -sEXPORTED_RUNTIME_METHODS=FS -lidbfs.js
    # SDL's audio and timer code calls these from inline JavaScript, which does not pull them in.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DIR}/page/library-funcs.json --pre-js ${WEB_DIR}/page/pre.js
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/icon"
    "SHELL:--preload-file ${SCHILDWACHT_WEB_SOUNDS}@/assets/sounds"
    "SHELL:--preload-file ${SCHILDWACHT_WEB_FONT}@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")
  set_target_properties(schildwacht PROPERTIES SUFFIX ".js" LINK_DEPENDS
    "${WEB_DIR}/page/pre.js")
  # The page, its service worker and manifest beside the four files.
  add_custom_command(TARGET schildwacht POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/page/index.html ${WEB_DIR}/page/sw.js
            ${WEB_DIR}/page/manifest.webmanifest ${CMAKE_BINARY_DIR})

  # The number-text check, run under node by ./dev web-test.
  add_executable(numbertext ${CMAKE_SOURCE_DIR}/tools/web/numbertext.cpp)
  target_link_libraries(numbertext PRIVATE engine backend)
  target_link_options(numbertext PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=0)
  set_target_properties(numbertext PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/check)
endfunction()
