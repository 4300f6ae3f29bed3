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

  # The page's game under node, for replays and traces with the very wasm the page runs:
  # `node schildwacht-headless.js --headless ...` (the score server's verifier of web runs).
  # The same objects as the page, linked for node with the machine's files as its own.
  add_executable(schildwacht-headless ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
  target_link_libraries(schildwacht-headless PRIVATE ${WHOLE_ENGINE_AND_GAME} app)
  target_compile_definitions(schildwacht-headless PRIVATE SCHILDWACHT_VERSION="${PROJECT_VERSION}")
  target_link_options(schildwacht-headless PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576)
  set_target_properties(schildwacht-headless PROPERTIES SUFFIX ".js")
  # Its sounds beside it, where the native binary finds them in its build folder.
  add_custom_command(TARGET schildwacht-headless POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${SCHILDWACHT_WEB_SOUNDS} ${CMAKE_BINARY_DIR}/assets/sounds)

  # The online games service through the browser transport, under node (./dev web-check).
  add_executable(onlinecheck ${CMAKE_SOURCE_DIR}/tools/web/onlinecheck.cpp)
  target_link_libraries(onlinecheck PRIVATE engine backend)  # backend: Compat.cpp
  target_link_options(onlinecheck PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
    --pre-js ${CMAKE_SOURCE_DIR}/tools/web/node-pre.js)
  set_property(TARGET onlinecheck APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/tools/web/node-pre.js)
  set_target_properties(onlinecheck PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/check)

  # The number-text check, run under node by ./dev web-test.
  add_executable(numbertext ${CMAKE_SOURCE_DIR}/tools/web/numbertext.cpp)
  target_link_libraries(numbertext PRIVATE engine backend)
  target_link_options(numbertext PRIVATE -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=0)
  set_target_properties(numbertext PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/check)
endfunction()
