#pragma once
// A request to the development environment to pause the running game (a debugger break, an
// editor's pause). Outside a development run nobody handles it: the request does nothing and
// writes nothing, in every build type, so runs and traces are the same everywhere.
#include <functional>

namespace engine::development {

void RequestPause();

// Installed by a development environment (and tests); an empty function removes it.
void SetPauseHandler(std::function<void()> handler);

}  // namespace engine::development
