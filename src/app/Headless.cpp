#include "app/Headless.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <time.h>

#include "app/Actions.h"
#include "app/PathAccess.h"
#include "app/RunDocument.h"
#include "app/autopilot/Autopilot.h"
#include "app/Script.h"
#include "app/Trace.h"
#include "engine/Reflection.h"
#include "backend/sdl/SdlRenderer.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/UISystem.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "game/flow/Timer_.h"
#include "game/services/LeaderboardsManager.h"

namespace app {
namespace {

using nlohmann::json;

class Runner {
public:
    Runner(const Args& args, const std::string& assetRoot) : args_(args), world_(assetRoot) {}
    ~Runner() {
        if (listener_ >= 0) engine::log::RemoveListener(listener_);
    }

    int Run() {
        if (args_.script) script_ = LoadScript(*args_.script);
        Start();
        if (args_.sceneFile) world_.LoadSceneFileNow(*args_.sceneFile, -1);
        else world_.LoadSceneNow(args_.sceneIndex.value_or(0));
        if (bot_ && !args_.seconds && !args_.frames) return RunBot();


        const long long frames =
            args_.frames ? *args_.frames
                         : std::max(1LL, static_cast<long long>(std::llround(args_.seconds.value_or(10.0) / args_.dt)));
        const float dt = static_cast<float>(args_.dt);
        long long watchBucket = 0;
        for (frame_ = 1; frame_ <= frames; ++frame_) {
            world_.Frame(dt);
            if (script_.every > 0 && !script_.watches.empty()) {
                const long long bucket = static_cast<long long>(std::floor(Now() / script_.every + 1e-9));
                if (bucket > watchBucket) {
                    watchBucket = bucket;
                    WriteWatches();
                }
            }
        }
        frame_ = frames;
        if (args_.screenshot && !shot_) {
            Draw();
            Save();
        }
        if (!script_.watches.empty()) WriteWatches();
        trace_.Write(Now(), frame_,
                     {{"end", {{"scene", world_.activeSceneIndex()}, {"prefs", engine::PlayerPrefs::Snapshot()}}}});
        return 0;
    }

    double played() const { return Now(); }

    // Plays one level of the build list from its first frame with the given inputs until its
    // exit stores the level's time, or a limit ends it.
    LevelReplay Replay(const Script& inputs, const ReplayLimits& limits) {
        const auto cpuStart = ThreadCpuSeconds();
        script_ = inputs;
        Start();
        LevelReplay out;
        const int level = args_.sceneIndex.value_or(-1);
        out.levelCount = world_.sceneCount() - 1;
        if (level < 1 || level >= world_.sceneCount()) {
            out.outOfRange = true;
            return out;
        }
        world_.LoadSceneNow(level);
        const float dt = static_cast<float>(args_.dt);
        // Time scale is 0 or 1: the level's clock never runs ahead of the frames, but a pause
        // stops it, so frames get a wider allowance than the clock.
        const long long maxFrames = static_cast<long long>(std::ceil(2 * limits.gameSeconds / args_.dt));
        for (frame_ = 1;; ++frame_) {
            world_.Frame(dt);
            if (auto* timer = engine::FindFirst<game::Timer_>()) {
                if (timer->saveTime != 0.0f && world_.activeSceneIndex() == level) {
                    out.reachedExit = true;
                    out.levelTime = timer->saveTime;
                    break;
                }
                if (timer->time > limits.gameSeconds) {
                    out.overGameTime = true;
                    break;
                }
            }
            if (frame_ >= maxFrames) {
                out.overGameTime = true;
                break;
            }
            if (ThreadCpuSeconds() - cpuStart > limits.cpuSeconds) {
                out.overCpu = true;
                break;
            }
        }
        out.frames = frame_;
        return out;
    }

private:
    // Everything before the first scene: trace, log, services, saves, bot, renderer, hooks.
    void Start() {
        if (args_.trace) trace_.Open(*args_.trace);
        engine::log::SetConsole(false);
        listener_ = engine::log::AddListener([this](engine::log::Level level, const std::string& text) {
            trace_.Write(Now(), frame_, {{"log", level == engine::log::Level::Error ? "error" : "info"}, {"text", text}});
        });
        // After the listener: a fault in the services' configuration belongs in the trace.
        engine::platform::ServiceOptions services;
        services.assetRoot = world_.assetRoot();
        if (args_.dataDir) services.dataDir = *args_.dataDir;
        services.offline = args_.offline;
        engine::platform::StartServices(services);

        // After the listener, so a damaged file's error line reaches the trace.
        if (args_.dataDir) engine::PlayerPrefs::Open(*args_.dataDir);
        else engine::PlayerPrefs::OpenInMemory();  // a run without --data-dir touches no saves
        // As a saved game would hold it; otherwise the menu's first start resets it to normal.
        if (args_.difficulty) {
            engine::PlayerPrefs::SetInt("DifficultySet", 1);
            engine::PlayerPrefs::SetInt("Difficulty", *args_.difficulty);
        }
        if (args_.autopilot) bot_ = std::make_unique<autopilot::Autopilot>();

        engine::Input::Reset();
        // Same output size as the default window (or the phone-like one with --phone), so
        // layouts and screenshots match the game.
        const float width = args_.phone ? kPhoneWidth : kWidth;
        // Cameras frame into what the UI leaves clear at this size from the first frame on.
        engine::Camera::SetOutputSize({width, kHeight});
        if (args_.screenshot) {
            offscreen_ = std::make_unique<engine::sdl::OffscreenRenderer>(width, kHeight);
            renderer_ = offscreen_.get();
        } else {
            null_ = std::make_unique<engine::NullRenderer>(engine::Vec2{width, kHeight});
            renderer_ = null_.get();
        }
        world_.onSceneLoaded = [this](int index) {
            trace_.Write(Now(), frame_, {{"scene", index}});
            if (bot_) bot_->OnSceneLoaded(world_, index, Now());
            if (bot_) BeginRecording(index);
        };
        world_.hooks.input = [this] { InputPhase(); };
        world_.hooks.cameras = [this] { engine::CameraDirector::UpdateAll(world_); };
        world_.hooks.render = [this] { RenderPhase(); };

        world_.LoadBuildList();
    }

    // A level of the build list begins a recording of the bot's inputs; a restart of the
    // same level goes on with it, so the run replays through the death as it was played.
    void BeginRecording(int index) {
        if (recording_ && !recordingDone_ && recording_->level() == index) return;
        recording_.reset();
        recordingDone_ = false;
        const int difficulty = engine::PlayerPrefs::GetInt("Difficulty");
        // Only a run the verifier can replay: a level, a known difficulty, the runner's frame time.
        if (index < 1 || difficulty < 1 || difficulty > 3 || args_.dt != kRunFrameTime) return;
        recording_.emplace(index, difficulty, frame_, args_.dt);
    }

    // The exit stores the level's time: the run is complete, and kept when it is the best.
    void KeepRunIfFinished() {
        auto* timer = engine::FindFirst<game::Timer_>();
        if (!timer || timer->saveTime == 0.0f || world_.activeSceneIndex() != recording_->level()) return;
        recordingDone_ = true;
        const std::optional<std::int64_t> ms = game::LeaderboardsManager::ToMilliseconds(timer->saveTime);
        if (!ms || !args_.dataDir) return;  // without a data folder a run leaves no files
        try {
            KeepBestRun(*args_.dataDir, recording_->Finish(*ms));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "schildwacht: %s\n", e.what());
        }
    }

    static double ThreadCpuSeconds() {
        timespec ts{};
        // The web build has no CPU clock; its one thread's wall time is never less than its CPU time.
        if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

    // The bot plays the level it started in until the level is left by its exit (or, from the
    // menu, every level until the game returns to the menu); each level gets ten minutes of
    // game time.
    int RunBot() {
        const float dt = static_cast<float>(args_.dt);
        const int first = world_.activeSceneIndex();
        constexpr double kLevelLimit = 600;
        int status = 0;
        const std::string difficulty = std::to_string(args_.difficulty.value_or(engine::PlayerPrefs::GetInt("Difficulty")));
        auto summary = [&](const autopilot::LevelStats& s, const char* result) {
            // A level started from its file is named by the file ("level3.json" is level 3).
            std::string level = std::to_string(s.scene);
            if (s.scene < 0 && args_.sceneFile) {
                const std::string stem = std::filesystem::path(*args_.sceneFile).stem().string();
                const size_t digits = stem.find_last_not_of("0123456789");
                level = digits + 1 < stem.size() ? stem.substr(digits + 1) : stem;
            }
            if (!args_.summaries) return;
            std::printf("autopilot: level %s difficulty %s result %s time %.1f deaths %d damage %.1f shots %d hits %d\n",
                        level.c_str(), difficulty.c_str(), result, s.gameTime, s.deaths, s.damageTaken, s.shotsFired, s.hits);
            std::fflush(stdout);
        };
        size_t reported = 0;
        for (frame_ = 1;; ++frame_) {
            world_.Frame(dt);
            if (recording_ && !recordingDone_) KeepRunIfFinished();
            if (frame_ % 30 == 0) trace_.Write(Now(), frame_, {{"bot", bot_->Status()}});
            // Levels left behind by a scene load were finished.
            for (; reported < bot_->history().size(); ++reported)
                if (bot_->history()[reported].scene > 0 || args_.sceneFile) summary(bot_->history()[reported], "finished");
            const int scene = world_.activeSceneIndex();
            const bool left = args_.fromMenu ? (scene == 0 && reported > 0) : scene != first;
            if (left) break;
            if (bot_->levelFinished()) {
                summary(bot_->stats(), "finished");
                break;
            }
            if (bot_->stats().gameTime > kLevelLimit || Now() - bot_->stats().startedAt > 4 * kLevelLimit) {
                summary(bot_->stats(), "timeout");
                status = 3;
                break;
            }
        }
        trace_.Write(Now(), frame_,
                     {{"end", {{"scene", world_.activeSceneIndex()}, {"prefs", engine::PlayerPrefs::Snapshot()}}}});
        return status;
    }

    // Multiplied from the frame number, so rounding errors do not add up over a long run. It gives
    // the time at the end of the current frame.
    double Now() const { return static_cast<double>(frame_) * args_.dt; }

    void InputPhase() {
        engine::Input::BeginFrame();
        for (const std::string& k : heldKeys_) engine::Input::SetKey(k, false);
        heldKeys_.clear();
        const double start = static_cast<double>(frame_ - 1) * args_.dt;
        while (next_ < script_.actions.size() && script_.actions[next_].at <= start + 1e-9) {
            RunAction(script_.actions[next_]);
            ++next_;
        }
        if (bot_)
            for (const Action& a : bot_->Decide(world_, start, static_cast<float>(args_.dt))) {
                if (recording_ && !recordingDone_) recording_->Add(a, frame_);
                RunAction(a);
            }
        ui_.ProcessInput(world_, *renderer_);
    }

    // Only a screenshot needs pixels: drawn once, in the frame that reaches --screenshot-at.
    void RenderPhase() {
        if (!args_.screenshot || shot_ || !args_.screenshotAt) return;
        // The tolerance keeps a time that falls on a frame boundary from slipping to the next
        // frame: 0.5 at 1/60 is taken in frame 30.
        if (Now() + 1e-9 < *args_.screenshotAt) return;
        Draw();
        Save();
    }

    void Draw() {
        // World first, then the UI on top of it.
        engine::RenderSystem::Draw(world_, *renderer_);
        ui_.Draw(world_, *renderer_);
    }

    void Save() {
        // offscreen_ exists only with --screenshot, so callers check that option first. The flag
        // keeps the picture from being taken twice.
        shot_ = true;
        if (!offscreen_->SavePng(*args_.screenshot))
            throw std::runtime_error("cannot write screenshot " + *args_.screenshot);
    }

    // An action that fails is written to the trace as an error and the run goes on, so one bad
    // target does not end a script.
    void RunAction(const Action& a) {
        try {
            if (a.kind == Action::Kind::Key) {
                engine::Input::SetKey(a.target, true);
                heldKeys_.push_back(a.target);
            } else {
                ApplyAction(world_, a);
            }
        } catch (const std::exception& e) {
            trace_.Write(Now(), frame_, {{"log", "error"}, {"text", std::string("script: ") + e.what()}});
        }
    }

    void WriteWatches() {
        json w = json::object();
        for (const std::string& path : script_.watches) w[path] = ReadPath(world_, path);
        trace_.Write(Now(), frame_, {{"watch", w}});
    }

    static constexpr float kWidth = 1280, kPhoneWidth = 1600, kHeight = 720;

    const Args& args_;
    engine::World world_;
    std::unique_ptr<engine::sdl::OffscreenRenderer> offscreen_;
    std::unique_ptr<engine::NullRenderer> null_;
    engine::Renderer* renderer_ = nullptr;
    engine::ui::UISystem ui_;
    bool shot_ = false;
    Script script_;
    Trace trace_;
    long long frame_ = 0;
    int listener_ = -1;
    std::optional<LevelRecording> recording_;
    bool recordingDone_ = false;
    size_t next_ = 0;
    std::vector<std::string> heldKeys_;
    std::unique_ptr<autopilot::Autopilot> bot_;
};

}  // namespace

LevelReplay ReplayLevel(const std::string& assetRoot, int level, int difficulty, const Script& inputs,
                        const ReplayLimits& limits) {
    Args args;
    args.headless = true;
    args.sceneIndex = level;
    args.difficulty = difficulty;
    Runner r(args, assetRoot);
    return r.Replay(inputs, limits);
}

// Returns Run()'s status, 0 or 3 for a bot's timeout, and 1 after an exception. simulatedSeconds
// may be null and is written only when Run() returns normally.
int RunHeadless(const Args& args, const std::string& assetRoot, double* simulatedSeconds) {
    try {
        Runner r(args, assetRoot);
        const int status = r.Run();
        if (simulatedSeconds) *simulatedSeconds = r.played();
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "schildwacht: %s\n", e.what());
        return 1;
    }
}

}  // namespace app
