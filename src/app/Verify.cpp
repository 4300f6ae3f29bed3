#include "app/Verify.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <fmt/format.h>

#include "app/RunDocument.h"
#include "app/Script.h"
#include "engine/io/Json.h"
#include "game/services/LeaderboardsManager.h"

namespace app {

namespace {

Verdict Reject(std::string reason) { return Verdict{false, 0, std::move(reason)}; }

}  // namespace

Verdict VerifyRun(const nlohmann::json& document, const std::string& assetRoot, const ReplayLimits& limits) {
    RunDocument run;
    try {
        run = ParseRunDocument(document);
    } catch (const std::invalid_argument& e) {
        return Reject(e.what());
    }
    if (run.build != BuildName()) return Reject("build \"" + run.build + "\" is not verified by this build");
    if (run.version != GameVersion())
        return Reject("version " + run.version + " is not this build's (" + GameVersion() + ")");
    if (run.difficulty < 1 || run.difficulty > 3)
        return Reject("difficulty " + std::to_string(run.difficulty) + " is out of range (1-3)");
    if (static_cast<double>(run.timeMs) > limits.gameSeconds * 1000)
        return Reject("more than 10 minutes of game time");
    Script inputs;
    try {
        inputs = ParseScript(run.inputs, "inputs");
    } catch (const std::invalid_argument& e) {
        return Reject(e.what());
    }
    // A player moves the stick, touches the screen, clicks buttons and presses keys; writing
    // fields or calling methods is a test script's power, never a player's.
    for (size_t i = 0; i < inputs.actions.size(); ++i) {
        const Action::Kind k = inputs.actions[i].kind;
        if (k != Action::Kind::Joystick && k != Action::Kind::Touch && k != Action::Kind::Click && k != Action::Kind::Key)
            return Reject("inputs: action " + std::to_string(i) + " is no player input (joystick, touch, click or key)");
    }
    // A run that has not reached its exit a second past the time it claims never will at that
    // time: stopping there keeps a junk run with a small claim from costing ten minutes of replay.
    ReplayLimits bounded = limits;
    bounded.gameSeconds = std::min(limits.gameSeconds, static_cast<double>(run.timeMs) / 1000 + 1);
    LevelReplay replay;
    try {
        replay = ReplayLevel(assetRoot, run.level, run.difficulty, inputs, bounded);
    } catch (const std::exception& e) {
        return Reject(std::string("cannot replay: ") + e.what());
    }
    if (replay.outOfRange)
        return Reject("level " + std::to_string(run.level) + " is out of range (1-" + std::to_string(replay.levelCount) + ")");
    if (replay.overCpu) return Reject(fmt::format("more than {} s of CPU to replay", limits.cpuSeconds));
    if (!replay.reachedExit) return Reject("does not reach the exit by the time it claims");
    const std::optional<std::int64_t> ms = game::LeaderboardsManager::ToMilliseconds(replay.levelTime);
    if (!ms || *ms != run.timeMs)
        return Reject("time differs: the replay reaches the exit at " + (ms ? std::to_string(*ms) : std::string("?")) +
                      " ms, the run says " + std::to_string(run.timeMs) + " ms");
    return Verdict{true, run.timeMs, {}};
}

Verdict VerifyRunText(const std::string& text, const std::string& where, const std::string& assetRoot,
                      const ReplayLimits& limits) {
    nlohmann::json j;
    try {
        j = engine::ParseJson(text, where);
    } catch (const engine::JsonError& e) {
        return Reject(std::string("not a run document: ") + e.what());
    }
    return VerifyRun(j, assetRoot, limits);
}

int RunVerify(const std::string& file, const std::string& assetRoot) {
    std::string text;
    try {
        text = engine::ReadDataFile(file);
    } catch (const engine::JsonError& e) {
        std::printf("rejected %s\n", e.what());
        return 1;
    }
    const Verdict v = VerifyRunText(text, file, assetRoot);
    if (v.verified) std::printf("verified %lld\n", static_cast<long long>(v.timeMs));
    else std::printf("rejected %s\n", v.reason.c_str());
    return v.verified ? 0 : 1;
}

}  // namespace app
