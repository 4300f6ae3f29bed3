// The browser build has no transport of its own yet (its fetch is still to come): it keeps the
// local board, as a game with no server configured does. The native build's transport is
// HttplibTransport.cpp.
#ifdef __EMSCRIPTEN__
#include "engine/platform/HttpTransport.h"

namespace engine::platform {

std::unique_ptr<HttpTransport> MakeHttpTransport(const std::string&, std::string* error) {
    if (error) *error = "this build of the game cannot reach a score server yet";
    return nullptr;
}

}  // namespace engine::platform
#endif
