#pragma once
#include <string>

#include "app/Args.h"
#include "app/Script.h"

namespace app {

// Runs the game with no window and no audio device, a fixed frame time and an optional
// script, writing the trace. Returns the process exit status; prints a one-line reason
// to stderr on failure.
// simulatedSeconds (optional) receives the run time played (frames x frame time).
int RunHeadless(const Args& args, const std::string& assetRoot, double* simulatedSeconds = nullptr);

// A replay's CPU allowance, of its one thread, loading included. The web build replays under
// node at about a quarter of the native speed, and counts by the wall clock (it has no CPU
// clock): with the native 5 s a web run of more than about seven minutes could never verify.
#ifdef __EMSCRIPTEN__
inline constexpr double kReplayCpuSeconds = 20;
#else
inline constexpr double kReplayCpuSeconds = 5;
#endif

struct ReplayLimits {
    double gameSeconds = 600;  // of the level's clock
    double cpuSeconds = kReplayCpuSeconds;
};

struct LevelReplay {
    bool outOfRange = false;  // no level of the build list has that index
    int levelCount = 0;
    bool reachedExit = false;
    float levelTime = 0;      // the level's clock when the exit stored it
    bool overGameTime = false;
    bool overCpu = false;
    long long frames = 0;
};

// Plays level `level` (a build index) from its first frame, as a fresh install with
// difficulty `difficulty` stored, with the inputs at the runner's frame time. Throws what
// loading the level throws.
LevelReplay ReplayLevel(const std::string& assetRoot, int level, int difficulty, const Script& inputs,
                        const ReplayLimits& limits = {});

}  // namespace app
