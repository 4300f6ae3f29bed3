#include "app/Watch.h"

#include <stdexcept>

#include "app/Actions.h"
#include "engine/World.h"
#include "engine/io/Json.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/OnlineGamesService.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/Time.h"
#include "game/flow/Timer_.h"
#include "game/services/LeaderboardsManager.h"

namespace app {
namespace {

constexpr double kSecondsAtTheExit = 2;
constexpr double kLongestRun = 660;  // the ten minutes a run may take, and a moment

}  // namespace

WatchedRun WatchedRun::Parse(const std::string& text, const std::string& where) {
    WatchedRun w;
    try {
        w.run_ = ParseRunDocument(engine::ParseJson(text, where));
    } catch (const engine::JsonError& e) {
        throw std::invalid_argument(e.what());
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(where + ": " + e.what());
    }
    if (w.run_.difficulty < 1 || w.run_.difficulty > 3)
        throw std::invalid_argument(where + ": difficulty " + std::to_string(w.run_.difficulty) + " is out of range (1-3)");
    w.inputs_ = ParseScript(w.run_.inputs, where + ": inputs");
    // What a player can do, as the verifier allows it: a run never writes fields or calls methods.
    for (const Action& a : w.inputs_.actions)
        if (a.kind != Action::Kind::Joystick && a.kind != Action::Kind::Touch && a.kind != Action::Kind::Click &&
            a.kind != Action::Kind::Key)
            throw std::invalid_argument(where + ": inputs: an action is no player input (joystick, touch, click or key)");
    return w;
}

void WatchedRun::Begin(long long frames) {
    framesBefore_ = frames;
    next_ = 0;
    heldKeys_.clear();
    exitFrame_ = -1;
    exitMs_.reset();
}

void WatchedRun::ApplyInputs(engine::World& w, long long frame) {
    for (const std::string& k : heldKeys_) engine::Input::SetKey(k, false);
    heldKeys_.clear();
    const double start = static_cast<double>(frame - 1 - framesBefore_) * kRunFrameTime;
    for (; next_ < inputs_.actions.size() && inputs_.actions[next_].at <= start + 1e-9; ++next_) {
        const Action& a = inputs_.actions[next_];
        try {
            if (a.kind == Action::Kind::Key) {
                engine::Input::SetKey(a.target, true);
                heldKeys_.push_back(a.target);
            } else {
                ApplyAction(w, a);
            }
        } catch (const std::exception& e) {
            engine::log::Error(std::string("replay: ") + e.what());
        }
    }
}

bool WatchedRun::Over(engine::World& w, long long frame) {
    const double played = static_cast<double>(frame - framesBefore_) * kRunFrameTime;
    if (w.activeSceneIndex() != run_.level) return true;
    if (exitFrame_ < 0) {
        auto* timer = w.FindFirst<game::Timer_>();
        if (timer && timer->saveTime != 0.0f) {
            exitFrame_ = frame;
            exitMs_ = game::LeaderboardsManager::ToMilliseconds(timer->saveTime);
        }
    }
    if (exitFrame_ >= 0 && static_cast<double>(frame - exitFrame_) * kRunFrameTime >= kSecondsAtTheExit) return true;
    return played > kLongestRun;
}

BoardWatch::~BoardWatch() {
    if (run_) End(nullptr);
}

void BoardWatch::ListenTo(engine::platform::OnlineGamesService& service) {
    service.onWatch = [this, &service](const std::string& document) { Request(document, service.boardId()); };
}

void BoardWatch::Stop() {
    // The window closed during a replay: the viewer's save and services are put back as they were.
    if (run_) End(nullptr);
    pending_.reset();
    if (auto* online = engine::platform::OnlineGames()) online->onWatch = nullptr;
}

bool BoardWatch::Request(const std::string& document, std::string boardId) {
    if (run_ || pending_) return false;  // one replay at a time
    try {
        pending_ = WatchedRun::Parse(document, "the replay of " + boardId);
    } catch (const std::exception& e) {
        engine::log::Error(std::string("Replay not played: ") + e.what());
        return false;
    }
    boardId_ = std::move(boardId);
    return true;
}

void BoardWatch::Between(engine::World& w, long long frame) {
    if (run_) {
        if (run_->Over(w, frame)) End(&w);
        return;
    }
    if (!pending_) return;
    run_ = std::move(pending_);
    pending_.reset();
    // The replay plays on preferences of its own, as a fresh install with the run's difficulty
    // chosen, and posts nothing: the exit's best time, isDone and CurrentLevel stay in memory.
    engine::PlayerPrefs::SetAside();
    engine::PlayerPrefs::SetInt("DifficultySet", 1);
    engine::PlayerPrefs::SetInt("Difficulty", run_->difficulty());
    engine::platform::SetServicesAside();
    // A paused menu or a slowed moment before must not slow the replay.
    engine::Time::timeScale = 1;
    engine::Input::Reset();
    try {
        w.LoadSceneNow(run_->level());
    } catch (const std::exception& e) {
        engine::log::Error("Replay not played: level " + std::to_string(run_->level()) + ": " + e.what());
        End(&w);
        return;
    }
    run_->Begin(frame);
}

void BoardWatch::Inputs(engine::World& w, long long frame) {
    if (run_) run_->ApplyInputs(w, frame);
}

void BoardWatch::End(engine::World* w) {
    lastExitMs_ = run_->exitMs();
    run_.reset();
    engine::Input::Reset();
    engine::PlayerPrefs::TakeBack();
    engine::platform::TakeServicesBack();
    engine::Time::timeScale = 1;
    if (!w) return;
    try {
        w->LoadSceneNow(0);
    } catch (const std::exception& e) {
        engine::log::Error(std::string("Main menu not loaded after the replay: ") + e.what());
        return;
    }
    if (auto* online = engine::platform::OnlineGames(); online && !boardId_.empty())
        online->ShowLeaderboardUI(boardId_, engine::platform::LeaderboardTimeSpan::AllTime);
}

}  // namespace app
