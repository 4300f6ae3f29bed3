#pragma once
// The command line of the game and of the headless runner (a stable contract).
#include <optional>
#include <stdexcept>
#include <string>

namespace app {

struct Args {
    bool headless = false;
    std::optional<int> sceneIndex;
    std::optional<std::string> sceneFile;
    std::optional<double> seconds;
    std::optional<long long> frames;
    double dt = 1.0 / 60.0;
    std::optional<std::string> script;
    std::optional<std::string> dataDir;
    std::optional<std::string> trace;
    std::optional<std::string> screenshot;
    std::optional<double> screenshotAt;
    std::optional<std::string> assets;  // folder with scenes/, templates/, ...
    bool phone = false;                 // phone-like window aspect
    bool fullscreen = false;
    bool offline = false;               // adverts fail to load, as without a network
    bool autopilot = false;             // the bot plays
    bool fromMenu = false;              // autopilot: from the main menu to the credits
    std::optional<int> difficulty;      // stored as a saved game would, before the first scene
    std::optional<std::string> record;  // window: write the player's inputs as a replay script
    std::optional<std::string> verify;  // headless: replay a run document and judge its time
    bool summaries = true;              // autopilot: print the summary lines (benchmarks do not)
    bool help = false;
    bool version = false;
};

// An option the game does not know: the caller shows the usage with the reason.
struct UnknownArgument : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Throws std::invalid_argument with a one-line reason.
Args ParseArgs(int argc, const char* const* argv);

const char* Usage();

// The asset folder: --assets, $SCHILDWACHT_ASSETS, or the first "assets" folder holding
// scenes/build.json next to or above the executable or the working directory; then an
// installed game's PREFIX/share/schildwacht beside PREFIX/bin, then $XDG_DATA_DIRS/schildwacht.
std::string FindAssetRoot(const Args& args, const char* argv0);

}  // namespace app
