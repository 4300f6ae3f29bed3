#pragma once
// Playing a run document in the window: its level at its difficulty, as a fresh install would
// play it, with the run's inputs at their frames, saving nothing. `--watch FILE` plays one in a
// window of its own; a run chosen on the online leaderboard screen plays in the running window,
// with the viewer's preferences and services set aside untouched, and the board comes back
// when the replay is over or the viewer leaves it (pause, main menu).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/RunDocument.h"
#include "app/Script.h"

namespace engine {
class World;
}
namespace engine::platform {
class OnlineGamesService;
}

namespace app {

class WatchedRun {
public:
    // Throws std::invalid_argument, naming WHERE, when the text is no run the game can play: not
    // a run document, a difficulty out of range, or inputs other than a player's.
    static WatchedRun Parse(const std::string& text, const std::string& where);

    int level() const { return run_.level; }
    int difficulty() const { return run_.difficulty; }
    std::int64_t timeMs() const { return run_.timeMs; }

    // The level's first frame comes next; FRAMES is the count of frames before it.
    void Begin(long long frames);
    // The input phase of frame FRAME (counted as in Begin): the inputs due by its start (a key
    // is down for one frame, as the verifier plays it).
    void ApplyInputs(engine::World& w, long long frame);
    // After frame FRAME: a moment after the exit, once the run left its level, or past the ten
    // minutes a run may take, the replay is over.
    bool Over(engine::World& w, long long frame);
    // The time the exit stored, in milliseconds, once it has.
    std::optional<std::int64_t> exitMs() const { return exitMs_; }

private:
    RunDocument run_;
    Script inputs_;
    long long framesBefore_ = 0;
    std::size_t next_ = 0;
    std::vector<std::string> heldKeys_;
    long long exitFrame_ = -1;
    std::optional<std::int64_t> exitMs_;
};

// A run chosen on the online leaderboard screen, played in the running window.
class BoardWatch {
public:
    // A replay still playing ends: the viewer's save and services come back.
    ~BoardWatch();
    // Choosing an entry of SERVICE's screen asks for its run here, until Stop.
    void ListenTo(engine::platform::OnlineGamesService& service);
    // Ends a replay still playing, and the running online service asks here no more.
    void Stop();
    // Starts between the next two frames; false, with an error line, when it cannot be played.
    bool Request(const std::string& document, std::string boardId);
    bool watching() const { return run_.has_value(); }
    // Between two world frames (FRAME: the frames so far): begins a requested replay, or ends
    // one that is over and brings back the viewer's save, services and board.
    void Between(engine::World& w, long long frame);
    // The input phase of frame FRAME while watching.
    void Inputs(engine::World& w, long long frame);
    // The last replay's exit time, in milliseconds, if it reached its exit.
    std::optional<std::int64_t> lastExitMs() const { return lastExitMs_; }

private:
    void End(engine::World* w);

    std::optional<WatchedRun> pending_, run_;
    std::string boardId_;
    std::optional<std::int64_t> lastExitMs_;
};

}  // namespace app
