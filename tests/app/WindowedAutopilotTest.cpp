// The bot in the window (on SDL's dummy video driver) ends its run when its level is left, as
// the headless runner's bot does: the same scene change and the same last frame in both traces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/SourceAssets.h"
#include "support/TempAssets.h"

using testing_support::RunGame;
using testing_support::RunProgram;
using testing_support::TempAssets;
using testing_support::TraceLines;

using testing_support::kAssets;

namespace {

// A level of a few steps: the player, the exit ahead and what an exit needs.
constexpr const char* kShortLevel = R"({"objects": [
    {"name": "MainCam", "components": {"Camera": {"orthographicSize": 7}}},
    {"name": "PlayerUI", "template": "PlayerUI"},
    {"name": "Player", "template": "Player", "position": [0, 0]},
    {"name": "Exit", "position": [4, 0], "children": [{"name": "LevelExit", "template": "LevelExit"}]},
    {"name": "LevelTimer", "template": "LevelTimer"},
    {"name": "DiedMenu", "template": "DiedMenu"},
    {"name": "FadeOverlay", "template": "FadeOverlay"}]})";

// The trace's scene changes and its end.
std::vector<nlohmann::json> ScenesAndEnd(const std::string& trace) {
    std::vector<nlohmann::json> out;
    for (const auto& l : TraceLines(trace))
        if (l.contains("scene") || l.contains("end")) out.push_back(l);
    return out;
}

TEST(WindowedAutopilot, EndsAfterItsLevelAsTheHeadlessBotDoes) {
    TempAssets tmp;
    const std::string scene = tmp.Write("scenes/short.json", kShortLevel);
    const std::vector<std::string> run = {"--autopilot", "--assets", kAssets, "--scene-file", scene, "--difficulty", "1"};

    std::vector<std::string> headless = {"--headless"};
    headless.insert(headless.end(), run.begin(), run.end());
    headless.insert(headless.end(), {"--trace", tmp.root() + "/headless.jsonl"});
    const auto h = RunGame(headless);
    ASSERT_EQ(h.status, 0) << h.output;

    // --seconds only so that a window that does not stop still ends the test.
    std::vector<std::string> window = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", SCHILDWACHT_BINARY};
    window.insert(window.end(), run.begin(), run.end());
    window.insert(window.end(), {"--seconds", "12", "--trace", tmp.root() + "/window.jsonl"});
    const auto w = RunProgram("env", window);
    ASSERT_EQ(w.status, 0) << w.output;

    const auto expected = ScenesAndEnd(tmp.root() + "/headless.jsonl");
    ASSERT_EQ(expected.size(), 3u) << "the level, the main menu its exit leads to, the end";
    ASSERT_EQ(expected[1]["scene"], 0);
    EXPECT_LT(expected[2]["t"].get<double>(), 6.0) << "the bot walked the few steps to the exit";
    const auto got = ScenesAndEnd(tmp.root() + "/window.jsonl");
    ASSERT_FALSE(got.empty()) << w.output;
    EXPECT_EQ(got.back(), expected.back()) << "the window ran on to " << got.back()["t"] << " s";
    EXPECT_EQ(got, expected);
}

}  // namespace
