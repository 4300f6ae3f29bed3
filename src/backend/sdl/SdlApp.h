#pragma once
// The game in a window: SDL window and renderer, sound, input, and the world's frame loop
// driven by real time. The command line is parsed by the app; this takes plain options.
#include <functional>
#include <optional>
#include <string>

namespace engine {
class World;
}

namespace engine::sdl {

struct AppOptions {
    std::string assetRoot;                 // the folder with scenes/, templates/, config/
    std::optional<int> sceneIndex;         // build index of the first scene; default 0
    std::optional<std::string> sceneFile;  // a scene outside the build list instead
    std::string dataDir;                   // stored preferences; empty: PlayerPrefs::DefaultDataDir()
    // A phone's 20:9 shape instead of 16:9: 1600×720, or 720×1600 with portrait.
    bool phone = false;
    bool portrait = false;
    bool offline = false;     // adverts fail to load, as without a network
    bool fullscreen = false;  // start in (desktop) fullscreen; F11 or Alt+Enter toggles
    std::string title = "Schildwacht";

    // Above 0: every world frame is this many seconds, whatever the display's rate; each turn
    // of the loop runs the whole frames real time has covered (at most four). A recording
    // then replays frame for frame in the headless runner at the same frame time.
    double fixedFrameTime = 0;
    std::optional<int> difficulty;  // stored as a saved game holds it, before the first scene
    // A watched run: preferences and services held in memory, nothing posted or saved.
    bool keepNothing = false;
    std::string playerName;  // the online games service's name to sign in under or rename to
    // The app's share of a world frame: before and after the interface reads its input.
    std::function<void(World&)> beforeInput, afterInput;
    std::function<void(World&, int buildIndex)> onSceneLoaded;
    std::function<bool()> finished;       // the loop ends once this says so
    std::function<void(World&)> onEnd;    // the world as the loop left it
};

// The window's starting size in screen points (before fitting it onto the display).
struct WindowSize {
    int width, height;
};
WindowSize StartSize(const AppOptions& options);

// Runs until the window is closed. Returns the process exit status: 0 after a normal end,
// 1 (with a one-line reason on stderr) when there is no display or the first scene fails.
int RunWindowed(const AppOptions& options);

}  // namespace engine::sdl
