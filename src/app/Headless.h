#pragma once
#include <string>

#include "app/Args.h"

namespace app {

// Runs the game with no window and no audio device, a fixed frame time and an optional
// script, writing the trace. Returns the process exit status; prints a one-line reason
// to stderr on failure.
int RunHeadless(const Args& args, const std::string& assetRoot);

}  // namespace app
