#pragma once
#include <string>

#include "app/Args.h"

namespace app {

// Runs the game with no window and no audio device, a fixed frame time and an optional
// script, writing the trace. Returns the process exit status; prints a one-line reason
// to stderr on failure.
// simulatedSeconds (optional) receives the run time played (frames x frame time).
int RunHeadless(const Args& args, const std::string& assetRoot, double* simulatedSeconds = nullptr);

}  // namespace app
