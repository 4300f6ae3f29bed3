// The bot plays through the headless runner: it finishes a level through the player's inputs
// only, reports a summary line, and a level it cannot leave fails the run.
#include <gtest/gtest.h>

#include "support/RunBinary.h"
#include "support/SourceAssets.h"
#include "support/TempAssets.h"

using testing_support::RunGame;
using testing_support::TempAssets;
using testing_support::TraceLines;

using testing_support::kAssets;

namespace {

TEST(Autopilot, FinishesTheFirstLevelOnNormalWithoutDyingThroughThePlayersInputs) {
    TempAssets tmp;
    const std::string trace = tmp.root() + "/t.jsonl";
    const auto r = RunGame({"--headless", "--autopilot", "--scene-file", kAssets + "/scenes/level1.json",
                            "--difficulty", "2", "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;
    // The expected text stops just before the duration, so the run may take any time as long as
    // its result is finished.
    EXPECT_NE(r.output.find("autopilot: level 1 difficulty 2 result finished time "), std::string::npos) << r.output;
    // The spaces on both sides pin the whole number: " deaths 10 " does not contain " deaths 0 ".
    EXPECT_NE(r.output.find(" deaths 0 "), std::string::npos) << r.output;
    bool shield = false;
    for (const auto& line : TraceLines(trace)) {
        // Every input the bot gave reached a live control.
        if (line.contains("text")) {
            // With start position 0, rfind can match only at the beginning, so npos means the text
            // does not begin with "script:".
            EXPECT_EQ(line["text"].get<std::string>().rfind("script:", 0), std::string::npos) << line;
        }
        if (line.contains("bot") && line["bot"]["shield"] == true) shield = true;
        if (line.contains("end")) {
            EXPECT_EQ(line["end"]["prefs"]["DifficultySet"], 1);
            EXPECT_EQ(line["end"]["prefs"]["Difficulty"], 2);
        }
    }
    EXPECT_TRUE(shield) << "the shield unlock was walked onto";
}

// The hardest pair: the boss's three phases on nightmare (volleys, locking eyes, then a stream
// of bomb bugs) within the ten minutes, with at most three restarts from the death screen.
TEST(Autopilot, DefeatsTheBossOnNightmareAndReachesTheExit) {
    TempAssets tmp;
    const std::string trace = tmp.root() + "/t.jsonl";
    const auto r = RunGame({"--headless", "--autopilot", "--scene-file", kAssets + "/scenes/level5.json",
                            "--difficulty", "3", "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;
    const size_t at = r.output.find("autopilot: level 5 difficulty 3 result finished time ");
    ASSERT_NE(at, std::string::npos) << r.output;
    // The search starts at the level 5 summary, so a count printed before it cannot be picked up.
    const size_t d = r.output.find(" deaths ", at);
    ASSERT_NE(d, std::string::npos) << r.output;
    // " deaths " is eight characters long, so d + 8 is where the number starts. stoi stops at the
    // first non-digit: " deaths 2 " gives 2.
    EXPECT_LE(std::stoi(r.output.substr(d + 8)), 3) << r.output;
    bool bossSeen = false, bossGone = false;
    for (const auto& line : TraceLines(trace)) {
        if (!line.contains("bot")) continue;
        const double boss = line["bot"]["boss"].get<double>();
        if (boss > 0) bossSeen = true;
        // A negative value counts as the boss's fall only after a positive one. Without that
        // order, a run in which the boss never appeared could pass.
        if (bossSeen && boss < 0) bossGone = true;
    }
    EXPECT_TRUE(bossSeen && bossGone) << "the boss's bar showed, then the boss fell";
}

TEST(Autopilot, FromTheMenuPlaysEveryLevelInTurnToTheEndOfTheGame) {
    TempAssets tmp;
    const std::string trace = tmp.root() + "/t.jsonl";
    const auto r = RunGame({"--headless", "--autopilot", "--from-menu", "--difficulty", "1", "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;
    size_t at = 0;
    for (int level = 1; level <= 5; ++level) {
        // Each search begins at the previous match, so the summaries have to come in the order 1
        // to 5. A level 3 line printed only before level 2's would not be found.
        at = r.output.find("autopilot: level " + std::to_string(level) + " difficulty 1 result finished ", at);
        ASSERT_NE(at, std::string::npos) << "level " << level << " in order: " << r.output;
    }
    const auto lines = TraceLines(trace);
    ASSERT_TRUE(lines.back().contains("end"));
    EXPECT_EQ(lines.back()["end"]["scene"], 0);
    EXPECT_EQ(lines.back()["end"]["prefs"]["CompletedGame"], 1);
}

TEST(Autopilot, ALevelWithoutAWayOutFailsAfterTenMinutesOfGameTimeWithItsSummary) {
    TempAssets tmp;
    // The scene holds the player and its controls but no exit. It lies in the temporary folder, so
    // the run gets the real assets through --assets to find the two templates. The file name gives
    // the summary its "level closed".
    const std::string scene =
        tmp.Write("scenes/closed.json", R"({"objects":[{"name":"PlayerUI","template":"PlayerUI"},{"name":"Player","template":"Player"}]})");
    const auto r = RunGame({"--headless", "--autopilot", "--assets", kAssets, "--scene-file", scene, "--difficulty", "3"});
    // Status 3 sets the timeout apart from refused arguments, which exit with 2 in the next test.
    EXPECT_EQ(r.status, 3) << r.output;
    EXPECT_NE(r.output.find("autopilot: level closed difficulty 3 result timeout time 600.0 deaths 0"), std::string::npos)
        << r.output;
}

TEST(Autopilot, ArgumentsOutOfPlaceAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // The first case has a value out of range, the second an option without the one it depends on,
    // and the last two pair options that exclude each other.
    for (const Case& c : {Case{{"--headless", "--autopilot", "--difficulty", "4"}, "--difficulty must be"},
                          Case{{"--headless", "--from-menu"}, "--from-menu needs --autopilot"},
                          Case{{"--headless", "--autopilot", "--from-menu", "--scene", "2"}, "not both"},
                          Case{{"--headless", "--autopilot", "--script", "x.json"}, "not both"}}) {
        const auto r = RunGame(c.args);
        EXPECT_EQ(r.status, 2) << c.mentions << ": " << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
    }
}

}  // namespace
