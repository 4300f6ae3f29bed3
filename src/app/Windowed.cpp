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

// What the window adds to the game: the bot, the trace, the recording, a watched run's inputs
// and the run kept for each level finished. The loop's callbacks hold a pointer to it, so it
// must live as long as the loop: natively that is RunWindowedGame's call, in a page it is the
// page (its loop outlives the call that starts it, which unwinds to the browser).
class WindowExtras {
public:
    WindowExtras(const Args& args, bool inPage) : args_(args), inPage_(inPage) {}
    ~WindowExtras() {
        if (clickHooked_) engine::ui::Button::clicked = nullptr;
        if (listener_ >= 0) engine::log::RemoveListener(listener_);
    }
    WindowExtras(const WindowExtras&) = delete;
    WindowExtras& operator=(const WindowExtras&) = delete;

    // Sets the window's callbacks to this object's. False (with the reason on stderr) when a
    // run to watch cannot be read.
    bool Hook(engine::sdl::AppOptions& window);
    // After the native loop: writes the recording. Returns the exit status.
    int Finish(int status);

private:
    double Now() const { return static_cast<double>(frame_) * kFrameTime; }
    void Record(json action, const Action& input);
    void BeginLevel(int index);
    void KeepLevelIfFinished(engine::World& w);
    void TellLevelEnd(engine::World& w);
    void PlayWatched(engine::World& w);
    void ApplyBot(engine::World& w);
    void Watch();
    bool EndOfFrame();

    const Args args_;
    const bool inPage_;  // the page plays on until it is closed, and its bot plays by touch

    long long frame_ = 0;
    Trace trace_;
    int listener_ = -1;
    bool clickHooked_ = false;
    engine::World* world_ = nullptr;
    std::unique_ptr<autopilot::Autopilot> bot_;
    autopilot::TouchFingers fingers_;
    int told_ = -1;  // the level whose end the page's log has been told of
    json recorded_ = json::array();
    // The run of the level being played, from its first frame; kept as a run document in the
    // data folder's replays/ when the exit stores its time (a watched run keeps nothing).
    std::optional<LevelRecording> level_;
    bool levelDone_ = false;
    // The stick's reading as the frame's input phase found it: what a replay's stick also holds
    // then, since the game between two input phases (SetZero, Release, a new scene) does the same
    // to both.
    engine::Vec2 stickBefore_{};
    // --watch: the run's level at its difficulty, as a fresh install would play it, with the
    // run's inputs; preferences in memory, so the viewer's save is never touched.
    std::optional<WatchedRun> watchedRun_;
    // A run chosen on the online board plays in this window; the board comes back after it.
    BoardWatch board_;
    bool onlineHooked_ = false;
    std::optional<int> firstScene_;  // the bot's level, without --from-menu: the run ends when it is left
    long long frames_ = -1;          // --seconds as frames
    long long bucket_ = 0;
    double backInMenuAt_ = -1;
};

bool WindowExtras::Hook(engine::sdl::AppOptions& window) {
    if (args_.watch) {
        try {
            watchedRun_ = WatchedRun::Parse(engine::ReadDataFile(*args_.watch), *args_.watch);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "schildwacht: %s\n", e.what());
            return false;
        }
        window.sceneIndex = watchedRun_->level();
        window.difficulty = watchedRun_->difficulty();
        window.keepNothing = true;
        window.title = "Schildwacht - replay of level " + std::to_string(watchedRun_->level());
    }
    if (args_.trace) trace_.Open(*args_.trace);
    if (trace_.open())
        listener_ = engine::log::AddListener([this](engine::log::Level level, const std::string& text) {
            // The window's start-up time and its renderer are the machine's, not the game's: no
            // replay has them.
            if (text.rfind("Start-up: ", 0) == 0 || text.rfind("No accelerated renderer (", 0) == 0) return;
            trace_.Write(Now(), frame_, {{"log", level == engine::log::Level::Error ? "error" : "info"}, {"text", text}});
        });
    if (args_.autopilot) bot_ = std::make_unique<autopilot::Autopilot>();
    if (!args_.watch) {
        clickHooked_ = true;
        engine::ui::Button::clicked = [this](engine::ui::Button& b) {
            Action a;
            a.kind = Action::Kind::Click;
            a.target = b.gameObject().Path();
            Record({{"click", a.target}}, a);
        };
    }
    if (args_.seconds) frames_ = std::llround(*args_.seconds / kFrameTime);

    window.onSceneLoaded = [this](engine::World& w, int index) {
        if (!firstScene_) firstScene_ = index;
        trace_.Write(Now(), frame_, {{"scene", index}});
        if (bot_) bot_->OnSceneLoaded(w, index, Now());
        BeginLevel(index);
        if (!onlineHooked_) {
            onlineHooked_ = true;
            if (auto* online = engine::platform::OnlineGames()) board_.ListenTo(*online);
        }
    };
    window.beforeInput = [this](engine::World& w) {
        world_ = &w;
        ++frame_;
        stickBefore_ = StickReading(w);
        TellLevelEnd(w);
        PlayWatched(w);
        ApplyBot(w);
    };
    // The stick as the game will read it this frame, whoever moved it (finger, keys, pad, bot):
    // written when the input phase changed it, so the replay's scripted finger holds it alike.
    window.afterInput = [this](engine::World& w) {
        const engine::Vec2 v = StickReading(w);
        if (v == stickBefore_) return;
        Action a;
        a.kind = Action::Kind::Joystick;
        a.value = {v.x, v.y};
        Record({{"joystick", {v.x, v.y}}}, a);
    };
    // Told after every world frame, where the headless runner writes its watches.
    window.finished = [this] { return EndOfFrame(); };
    window.onEnd = [this](engine::World& w) {
        Watch();
        trace_.Write(Now(), frame_, {{"end", {{"scene", w.activeSceneIndex()}, {"prefs", engine::PlayerPrefs::Snapshot()}}}});
    };
    return true;
}

void WindowExtras::Record(json action, const Action& input) {
    if (board_.watching()) return;  // the watched run's, not the player's
    if (level_ && !levelDone_) level_->Add(input, frame_);
    if (!args_.record) return;
    action["at"] = static_cast<double>(frame_ - 1) * kFrameTime;
    recorded_.push_back(std::move(action));
}

// A restart of the same level goes on with its run, so the run replays through the death
// as it was played.
void WindowExtras::BeginLevel(int index) {
    if (args_.watch) return;
    if (board_.watching()) {
        level_.reset();
        return;
    }
    if (level_ && !levelDone_ && level_->level() == index) return;
    level_.reset();
    levelDone_ = false;
    const int difficulty = engine::PlayerPrefs::GetInt("Difficulty");
    if (index >= 1 && difficulty >= 1 && difficulty <= 3) level_.emplace(index, difficulty, frame_, kFrameTime);
}

void WindowExtras::KeepLevelIfFinished(engine::World& w) {
    if (!level_ || levelDone_) return;
    const std::optional<std::int64_t> ms = ExitTime(w, level_->level());
    if (!ms) return;
    levelDone_ = true;
    const std::filesystem::path prefs = engine::PlayerPrefs::FilePath();
    if (prefs.empty()) return;  // preferences in memory: a run leaves no files either
    try {
        // The exit posted the best times before this run was on disk: posted again, the
        // new best goes with its run as the proof.
        if (KeepBestRun(prefs.parent_path(), level_->Finish(*ms))) game::PostAllBestTimes();
    } catch (const std::exception& e) {
        engine::log::Error(e.what());
    }
}

// The page's log says when the bot finished a level, with the time its exit stored: the
// browser test waits for that line.
void WindowExtras::TellLevelEnd(engine::World& w) {
    const int scene = w.activeSceneIndex();
    if (!inPage_ || !bot_ || told_ == scene) return;
    const std::optional<std::int64_t> ms = ExitTime(w, scene);
    if (!ms) return;
    told_ = scene;
    char line[128];
    std::snprintf(line, sizeof line, "autopilot: level %d finished: its exit stored %.3f s (%d deaths)", scene,
                  static_cast<double>(*ms) / 1000.0, bot_->stats().deaths);
    engine::log::Info(line);
}

// The watched run's inputs at their frames, and in a page the actions it asks for
// (Module.schildwacht.act).
void WindowExtras::PlayWatched(engine::World& w) {
    if (watchedRun_) watchedRun_->ApplyInputs(w, frame_);
    board_.Inputs(w, frame_);
#ifdef __EMSCRIPTEN__
    if (const std::string asked = engine::web::TakeActions(); !asked.empty()) {
        try {
            for (const Action& a : ParseScript(json{{"actions", json::parse(asked)}}, "the page's actions").actions)
                ApplyAction(w, a);
        } catch (const std::exception& e) {
            engine::log::Error(std::string("The page's action: ") + e.what());
        }
    }
#endif
}

// The bot's decisions for this frame; in a page as a player's fingers on the touch controls.
void WindowExtras::ApplyBot(engine::World& w) {
    if (!bot_) return;
    std::vector<Action> decided = bot_->Decide(w, static_cast<double>(frame_ - 1) * kFrameTime, static_cast<float>(kFrameTime));
    if (inPage_) decided = fingers_.Play(w, decided, engine::Camera::OutputSize());
    for (const Action& a : decided) {
        try {
            ApplyAction(w, a);
        } catch (const std::exception& e) {
            if (inPage_) engine::log::Error(std::string("The page's action: ") + e.what());
            else trace_.Write(Now(), frame_, {{"log", "error"}, {"text", std::string("script: ") + e.what()}});
        }
    }
}

void WindowExtras::Watch() {
    if (!world_ || !trace_.open()) return;
    json v = json::object();
    for (const std::string& path : kWatches) v[path] = ReadPath(*world_, path);
    trace_.Write(Now(), frame_, {{"watch", v}});
}

bool WindowExtras::EndOfFrame() {
    if (const long long b = static_cast<long long>(std::floor(Now() / kEvery + 1e-9)); b > bucket_) {
        bucket_ = b;
        Watch();
    }
    if (world_) KeepLevelIfFinished(*world_);
    if (inPage_) return false;  // the page plays until it is closed
    if (frames_ >= 0 && frame_ >= frames_) return true;
    if (watchedRun_ && world_ && watchedRun_->Over(*world_, frame_)) return true;
    if (world_) board_.Between(*world_, frame_);
    if (!bot_) return false;
    // As the headless runner: the level is over when its exit loads another scene, or when
    // the bot finds an exit that loads none.
    if (!args_.fromMenu) return bot_->levelFinished() || (world_ && firstScene_ && world_->activeSceneIndex() != *firstScene_);
    // The whole game: back in the main menu after the levels, a moment for the credits.
    if (!world_ || world_->activeSceneIndex() != 0 || bot_->history().empty()) return false;
    if (backInMenuAt_ < 0) backInMenuAt_ = Now();
    return Now() - backInMenuAt_ >= kCreditsSeconds;
}

int WindowExtras::Finish(int status) {
    board_.Stop();  // while the online service it listens to still runs
    if (!args_.record) return status;
    std::ofstream out(*args_.record, std::ios::binary);
    out << json{{"actions", recorded_}, {"watch", kWatches}, {"every", kEvery}}.dump(1) << "\n";
    if (!out) {
        std::fprintf(stderr, "schildwacht: cannot write the recording %s\n", args_.record->c_str());
        return 1;
    }
    return status;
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
    window.playerName = args.playerName.value_or("");

    // A fixed frame time, not the display's: regeneration, timers, the crowd and input timing
    // all follow the frame time, so only equal frames replay to the same game, and the
    // headless runner (and the score server's verifier) plays at this frame time. Every run
    // made in the window can then be replayed.
    window.fixedFrameTime = kFrameTime;
#ifdef __EMSCRIPTEN__
    constexpr bool kInPage = true;
#else
    constexpr bool kInPage = false;
#endif
    auto extras = std::make_unique<WindowExtras>(args, kInPage);
    if (!extras->Hook(window)) return 1;
    if (kInPage) {
        // The page's loop keeps calling it after this call has unwound to the browser.
        extras.release();
        return engine::sdl::RunWindowed(window);
    }
    const int status = engine::sdl::RunWindowed(window);
    return extras->Finish(status);
}

}  // namespace app
