#include "app/Windowed.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/Actions.h"
#include "app/PathAccess.h"
#include "app/RunDocument.h"
#include "app/Script.h"
#include "app/Trace.h"
#include "app/Watch.h"
#include "app/autopilot/Autopilot.h"
#include "app/autopilot/TouchFingers.h"
#include "backend/sdl/SdlApp.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/io/Json.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/OnlineGamesService.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "game/flow/LiveServices.h"
#include "game/flow/Timer_.h"
#include "game/services/LeaderboardsManager.h"
#ifdef __EMSCRIPTEN__
#include "backend/web/WebHost.h"
#endif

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

// The level's time once its exit stored it, to the millisecond as the leaderboards take it.
std::optional<std::int64_t> ExitTime(engine::World& w, int level) {
    auto* timer = engine::FindFirst<game::Timer_>();
    if (!timer || timer->saveTime == 0.0f || w.activeSceneIndex() != level) return std::nullopt;
    return game::LeaderboardsManager::ToMilliseconds(timer->saveTime);
}

#ifdef __EMSCRIPTEN__
// The page: its loop outlives this call (it unwinds to the browser), so what its frames use
// lives on the heap for as long as the page, and the native window's extras, which live in
// RunWindowedGame's locals (--trace, --record, --watch, runs kept), stay native. What the page
// has: the actions it asks for (Module.schildwacht.act) and, with --autopilot, the bot, playing
// through the touch controls as a player's fingers would.
int RunInPage(const Args& args, engine::sdl::AppOptions window) {
    struct Page {
        std::unique_ptr<autopilot::Autopilot> bot;
        autopilot::TouchFingers fingers;
        long long frame = 0;
        int told = -1;  // the level whose exit the log has been told of
        double Now() const { return static_cast<double>(frame) * kFrameTime; }
    };
    auto* page = new Page;
    if (args.autopilot) page->bot = std::make_unique<autopilot::Autopilot>();
    window.onSceneLoaded = [page](engine::World& w, int index) {
        if (page->bot) page->bot->OnSceneLoaded(w, index, page->Now());
    };
    window.beforeInput = [page](engine::World& w) {
        ++page->frame;
        const int scene = w.activeSceneIndex();
        if (const std::optional<std::int64_t> ms = page->bot && page->told != scene ? ExitTime(w, scene) : std::nullopt) {
            page->told = scene;
            char line[128];
            std::snprintf(line, sizeof line, "autopilot: level %d finished: its exit stored %.3f s (%d deaths)", scene,
                          static_cast<double>(*ms) / 1000.0, page->bot->stats().deaths);
            engine::log::Info(line);
        }
        auto apply = [&w](const Action& a) {
            try {
                ApplyAction(w, a);
            } catch (const std::exception& e) {
                engine::log::Error(std::string("The page's action: ") + e.what());
            }
        };
        if (const std::string asked = engine::web::TakeActions(); !asked.empty()) {
            try {
                for (const Action& a : ParseScript(json{{"actions", json::parse(asked)}}, "the page's actions").actions)
                    apply(a);
            } catch (const std::exception& e) {
                engine::log::Error(e.what());
            }
        }
        if (!page->bot) return;
        const double start = static_cast<double>(page->frame - 1) * kFrameTime;
        const std::vector<Action> decided = page->bot->Decide(w, start, static_cast<float>(kFrameTime));
        for (const Action& a : page->fingers.Play(w, decided, engine::Camera::OutputSize())) apply(a);
    };
    return engine::sdl::RunWindowed(window);
}
#endif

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
    window.playerName = args.playerName.value_or("");

    // A fixed frame time, not the display's: regeneration, timers, the crowd and input timing
    // all follow the frame time, so only equal frames replay to the same game, and the
    // headless runner (and the score server's verifier) plays at this frame time. Every run
    // made in the window can then be replayed.
    window.fixedFrameTime = kFrameTime;
#ifdef __EMSCRIPTEN__
    return RunInPage(args, window);
#endif

    // --watch: the run's level at its difficulty, as a fresh install would play it, with the
    // run's inputs; preferences in memory, so the viewer's save is never touched.
    std::optional<WatchedRun> watchedRun;
    if (args.watch) {
        try {
            watchedRun = WatchedRun::Parse(engine::ReadDataFile(*args.watch), *args.watch);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "schildwacht: %s\n", e.what());
            return 1;
        }
        window.sceneIndex = watchedRun->level();
        window.difficulty = watchedRun->difficulty();
        window.keepNothing = true;
        window.title = "Schildwacht - replay of level " + std::to_string(watchedRun->level());
    }
    // A run chosen on the online board plays in this window; the board comes back after it.
    BoardWatch board;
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
    // The run of the level being played, from its first frame; kept as a run document in the
    // data folder's replays/ when the exit stores its time (a watched run keeps nothing).
    std::optional<LevelRecording> level;
    bool levelDone = false;
    // The stick's reading as the frame's input phase found it: what a replay's stick also holds
    // then, since the game between two input phases (SetZero, Release, a new scene) does the same
    // to both.
    engine::Vec2 stickBefore{};
    auto record = [&](json action, Action input) {
        if (board.watching()) return;  // the watched run's, not the player's
        if (level && !levelDone) level->Add(input, frame);
        if (!args.record) return;
        action["at"] = static_cast<double>(frame - 1) * kFrameTime;
        recorded.push_back(std::move(action));
    };
    if (!args.watch)
        engine::ui::Button::clicked = [&](engine::ui::Button& b) {
            Action a;
            a.kind = Action::Kind::Click;
            a.target = b.gameObject().Path();
            record({{"click", a.target}}, a);
        };

    // A restart of the same level goes on with its run, so the run replays through the death
    // as it was played.
    auto beginLevel = [&](int index) {
        if (args.watch) return;
        if (board.watching()) {
            level.reset();
            return;
        }
        if (level && !levelDone && level->level() == index) return;
        level.reset();
        levelDone = false;
        const int difficulty = engine::PlayerPrefs::GetInt("Difficulty");
        if (index >= 1 && difficulty >= 1 && difficulty <= 3) level.emplace(index, difficulty, frame, kFrameTime);
    };
    auto keepLevelIfFinished = [&](engine::World& w) {
        if (!level || levelDone) return;
        const std::optional<std::int64_t> ms = ExitTime(w, level->level());
        if (!ms) return;
        levelDone = true;
        const std::filesystem::path prefs = engine::PlayerPrefs::FilePath();
        if (prefs.empty()) return;  // preferences in memory: a run leaves no files either
        try {
            // The exit posted the best times before this run was on disk: posted again, the
            // new best goes with its run as the proof.
            if (KeepBestRun(prefs.parent_path(), level->Finish(*ms))) game::PostAllBestTimes();
        } catch (const std::exception& e) {
            engine::log::Error(e.what());
        }
    };
    bool hooked = false;
    std::optional<int> firstScene;  // the bot's level, without --from-menu: the run ends when it is left
    window.onSceneLoaded = [&](engine::World& w, int index) {
        if (!firstScene) firstScene = index;
        trace.Write(now(), frame, {{"scene", index}});
        if (bot) bot->OnSceneLoaded(w, index, now());
        beginLevel(index);
        if (!hooked) {
            hooked = true;
            if (auto* online = engine::platform::OnlineGames()) board.ListenTo(*online);
        }
    };
    window.beforeInput = [&](engine::World& w) {
        world = &w;
        ++frame;
        stickBefore = StickReading(w);
        if (watchedRun) watchedRun->ApplyInputs(w, frame);
        board.Inputs(w, frame);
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
        Action a;
        a.kind = Action::Kind::Joystick;
        a.value = {v.x, v.y};
        record({{"joystick", {v.x, v.y}}}, a);
    };
    const long long frames = args.seconds ? std::llround(*args.seconds / kFrameTime) : -1;
    auto watch = [&] {
        if (!world || !trace.open()) return;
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
        if (world) keepLevelIfFinished(*world);
        if (frames >= 0 && frame >= frames) return true;
        if (watchedRun && world && watchedRun->Over(*world, frame)) return true;
        if (world) board.Between(*world, frame);
        if (!bot) return false;
        // As the headless runner: the level is over when its exit loads another scene, or when
        // the bot finds an exit that loads none.
        if (!args.fromMenu)
            return bot->levelFinished() || (world && firstScene && world->activeSceneIndex() != *firstScene);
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
    board.Stop();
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
