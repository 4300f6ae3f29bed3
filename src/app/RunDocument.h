#pragma once
// The run document: one finished level's inputs, from the level's first frame to its exit,
// with the time it was finished in. Replaying the inputs with the same build gives the same
// time, so a score server can check a time by replaying its run.
//   {"format": 1, "version": V, "build": "native", "level": N, "difficulty": D,
//    "timeMs": T, "inputs": {"actions": [...]}}
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/Script.h"

namespace app {

inline constexpr int kRunFormat = 1;
// Runs are recorded and replayed at the headless runner's default frame time.
inline constexpr double kRunFrameTime = 1.0 / 60.0;

// This build's game version (a run of another version never replays the same).
const char* GameVersion();
// Which build records: "native", or "web" for the WebAssembly build (page and node alike).
const char* BuildName();

struct RunDocument {
    std::string version;
    std::string build = "native";
    int level = 0;
    int difficulty = 0;
    std::int64_t timeMs = 0;
    nlohmann::json inputs;  // the --record script format
};

nlohmann::json ToJson(const RunDocument& run);

// Reads the document's shape: every key present with its type. Ranges, the version and the
// inputs are the verifier's to judge. Throws std::invalid_argument with the reason.
RunDocument ParseRunDocument(const nlohmann::json& j);

// Collects the inputs given to one level, each at its time from the level's first frame.
class LevelRecording {
public:
    LevelRecording(int level, int difficulty, long long framesBefore, double dt)
        : level_(level), difficulty_(difficulty), framesBefore_(framesBefore), dt_(dt) {}
    // An input applied at the start of run frame `frame` (counted from 1).
    void Add(const Action& a, long long frame);
    int level() const { return level_; }
    int difficulty() const { return difficulty_; }
    RunDocument Finish(std::int64_t timeMs) const;

private:
    int level_, difficulty_;
    long long framesBefore_;
    double dt_;
    nlohmann::json actions_ = nlohmann::json::array();
};

// Writes replays/level<N>-<ms>.json under dataDir when the run is the best of its level and
// difficulty there, and removes the one it beats. Returns the file written, if any; throws
// std::runtime_error when the folder or file cannot be written.
std::optional<std::filesystem::path> KeepBestRun(const std::filesystem::path& dataDir, const RunDocument& run);

}  // namespace app
