#include "app/Windowed.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "app/Actions.h"
#include "app/PathAccess.h"
#include "app/Trace.h"
#include "app/autopilot/Autopilot.h"
#include "backend/sdl/SdlApp.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"

namespace app {
namespace {

using nlohmann::json;

// The runner's frame time: a recording made at it replays frame for frame.
constexpr double kFrameTime = 1.0 / 60.0;
// What a recording asks its replay to watch, and the window writes alike, so the two traces
// can be compared line for line.
const std::vector<std::string> kWatches = {"Player.position", "Player:LivesManager.currentLives",
                                           "Player/Shield.active"};
constexpr double kEvery = 0.5;
constexpr double kCreditsSeconds = 6;  // watched in the window after the last level

// What the game reads from the player's stick now; nothing while it is hidden.
engine::Vec2 StickReading(engine::World& w) {
    engine::GameObject* o = w.FindPath("PlayerUI/Joystick");
    auto* stick = o ? o->GetComponent<engine::ui::Joystick>() : nullptr;
    return stick && o->activeInHierarchy() ? stick->Direction() : engine::Vec2{};
}

}  // namespace

int RunWindowedGame(const Args& args, const std::string& assetRoot) {
    engine::sdl::AppOptions window;
    window.assetRoot = assetRoot;
    window.sceneIndex = args.sceneIndex;
    window.sceneFile = args.sceneFile;
    window.dataDir = args.dataDir.value_or("");
    window.phone = args.phone;
    window.fullscreen = args.fullscreen;
    window.offline = args.offline;
    window.difficulty = args.difficulty;
    const bool extras = args.autopilot || args.record || args.trace || args.seconds;
    if (!extras) return engine::sdl::RunWindowed(window);

    // A fixed frame time, not a recorded one per frame: regeneration, timers, the crowd and
    // input timing all follow the frame time, so only equal frames replay to the same game,
    // and the headless runner already plays at a fixed frame time.
    window.fixedFrameTime = kFrameTime;
    long long frame = 0;
    auto now = [&] { return static_cast<double>(frame) * kFrameTime; };

    Trace trace;
    if (args.trace) trace.Open(*args.trace);
    int listener = -1;
    if (trace.open())
        listener = engine::log::AddListener([&](engine::log::Level level, const std::string& text) {
            // The window's start-up time and its renderer are the machine's, not the game's: no
            // replay has them.
            if (text.rfind("Start-up: ", 0) == 0 || text.rfind("No accelerated renderer (", 0) == 0) return;
            trace.Write(now(), frame, {{"log", level == engine::log::Level::Error ? "error" : "info"}, {"text", text}});
        });

    engine::World* world = nullptr;
    std::unique_ptr<autopilot::Autopilot> bot;
    if (args.autopilot) bot = std::make_unique<autopilot::Autopilot>();
    json recorded = json::array();
    // The stick's reading as the frame's input phase found it: what a replay's stick also holds
    // then, since the game between two input phases (SetZero, Release, a new scene) does the same
    // to both.
    engine::Vec2 stickBefore{};
    auto record = [&](json action) {
        if (!args.record) return;
        action["at"] = static_cast<double>(frame - 1) * kFrameTime;
        recorded.push_back(std::move(action));
    };
    if (args.record)
        engine::ui::Button::clicked = [&](engine::ui::Button& b) { record({{"click", b.gameObject().Path()}}); };

    window.onSceneLoaded = [&](engine::World& w, int index) {
        trace.Write(now(), frame, {{"scene", index}});
        if (bot) bot->OnSceneLoaded(w, index, now());
    };
    window.beforeInput = [&](engine::World& w) {
        world = &w;
        ++frame;
        stickBefore = StickReading(w);
        if (!bot) return;
        for (const Action& a : bot->Decide(w, static_cast<double>(frame - 1) * kFrameTime, static_cast<float>(kFrameTime))) {
            try {
                ApplyAction(w, a);
            } catch (const std::exception& e) {
                trace.Write(now(), frame, {{"log", "error"}, {"text", std::string("script: ") + e.what()}});
            }
        }
    };
    // The stick as the game will read it this frame, whoever moved it (finger, keys, pad, bot):
    // written when the input phase changed it, so the replay's scripted finger holds it alike.
    window.afterInput = [&](engine::World& w) {
        const engine::Vec2 v = StickReading(w);
        if (v == stickBefore) return;
        record({{"joystick", {v.x, v.y}}});
    };
    const long long frames = args.seconds ? std::llround(*args.seconds / kFrameTime) : -1;
    auto watch = [&] {
        if (!world) return;
        json v = json::object();
        for (const std::string& path : kWatches) v[path] = ReadPath(*world, path);
        trace.Write(now(), frame, {{"watch", v}});
    };
    long long bucket = 0;
    double backInMenuAt = -1;
    // Told after every world frame, where the headless runner writes its watches.
    window.finished = [&] {
        if (const long long b = static_cast<long long>(std::floor(now() / kEvery + 1e-9)); b > bucket) {
            bucket = b;
            watch();
        }
        if (frames >= 0 && frame >= frames) return true;
        if (!bot) return false;
        if (!args.fromMenu) return bot->levelFinished();
        // The whole game: back in the main menu after the levels, a moment for the credits.
        if (!world || world->activeSceneIndex() != 0 || bot->history().empty()) return false;
        if (backInMenuAt < 0) backInMenuAt = now();
        return now() - backInMenuAt >= kCreditsSeconds;
    };
    window.onEnd = [&](engine::World& w) {
        watch();
        trace.Write(now(), frame, {{"end", {{"scene", w.activeSceneIndex()}, {"prefs", engine::PlayerPrefs::Snapshot()}}}});
    };

    const int status = engine::sdl::RunWindowed(window);
    engine::ui::Button::clicked = nullptr;
    if (listener >= 0) engine::log::RemoveListener(listener);
    if (args.record) {
        std::ofstream out(*args.record, std::ios::binary);
        out << json{{"actions", recorded}, {"watch", kWatches}, {"every", kEvery}}.dump(1) << "\n";
        if (!out) {
            std::fprintf(stderr, "schildwacht: cannot write the recording %s\n", args.record->c_str());
            return 1;
        }
    }
    return status;
}

}  // namespace app
