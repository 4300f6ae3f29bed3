// Stored files a hostile or crashed run leaves behind, for the preferences and the games
// service: each fault is one error line naming the file, the file is kept (moved aside byte for
// byte, or left alone when a directory stands in its place), and what reads well is kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/LocalGamesService.h"
#include "engine/platform/PlayerPrefs.h"
#include "support/StoredFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using engine::platform::LocalGamesService;
using nlohmann::json;
using testing_support::kDirectory;
using testing_support::Oversize;

struct Hostile {
    const char* what;
    std::string text;
    const char* mentions;  // besides the file's path
    json kept;             // what the store holds afterwards
};

// What the games service holds of the ids the cases use.
json Held(const LocalGamesService& games) {
    json out = {{"achievements", json::object()}, {"leaderboards", json::object()}};
    for (const char* id : {"a1", "a2", "0", "1"})
        if (const auto p = games.AchievementProgress(id)) out["achievements"][id] = *p;
    for (const char* id : {"b1", "b2"})
        if (const auto s = games.BestScore(id)) out["leaderboards"][id] = *s;
    return out;
}

json Games(json achievements, json leaderboards) {
    return {{"achievements", std::move(achievements)}, {"leaderboards", std::move(leaderboards)}};
}

class GamesFile : public testing_support::StoredFileTest {};

TEST_F(GamesFile, EachHostileFileIsOneLineAndKeepsWhatReadsWell) {
    const json none = Games(json::object(), json::object());
    const Hostile cases[] = {
        {"a directory in its place", kDirectory, "is a directory", none},
        {"larger than 1 MB", Oversize(R"({"version": 1, "achievements": {"a1": 100}, "leaderboards": {}})"),
         "larger than 1 MB", none},
        {"a score that would wrap to -1",
         R"({"version": 1, "achievements": {"a1": 100}, "leaderboards": {"b1": 18446744073709551615, "b2": 5000}})",
         "\"b1\"", Games({{"a1", 100.0}}, {{"b2", 5000}})},
        {"a fractional version", R"({"version": 1.9, "achievements": {"a1": 100}, "leaderboards": {"b2": 5000}})",
         "\"version\"", none},
        {"an array for the achievements", R"({"version": 1, "achievements": [50, 100], "leaderboards": {"b2": 5000}})",
         "\"achievements\" is not an object", Games(json::object(), {{"b2", 5000}})},
        {"a score stored twice",
         "{\"version\": 1, \"achievements\": {\"a1\": 100},\n \"leaderboards\": {\"b1\": 900, \"b2\": 5000,\n   \"b1\": 800}}",
         "games.json:3:4: key \"b1\" appears twice", Games({{"a1", 100.0}}, {{"b2", 5000}})},
        {"the version stored twice", R"({"version": 1, "version": 2, "achievements": {}, "leaderboards": {"b2": 5}})",
         "key \"version\" appears twice", none},
    };
    for (const Hostile& c : cases) {
        Fresh("games.json", c.text);
        LocalGamesService games({}, dir_);
        ExpectOneLineAndKept("games.json", c.text, c.mentions, c.what);
        EXPECT_EQ(Held(games), c.kept) << c.what;

        // The next save holds what was kept (nothing is written where a directory stands).
        errors_.clear();
        games.ReportProgress("a2", 50.0);
        LocalGamesService again({}, dir_);
        json expected = c.kept;
        if (c.text != kDirectory) expected["achievements"]["a2"] = 50.0;
        EXPECT_EQ(Held(again), expected) << c.what;
        if (c.text == kDirectory) EXPECT_EQ(errors_.size(), 1u) << c.what << ": the directory is reported again";
        else EXPECT_TRUE(errors_.empty()) << c.what << ": " << errors_.front();
    }
}

TEST_F(GamesFile, TemporariesOfKilledRunsGoAtStart) {
    Write("games.json", R"({"version": 1, "achievements": {}, "leaderboards": {"b1": 700}})");
    LeaveTemporariesOfKilledRuns("games.json", 40);
    LocalGamesService games({}, dir_);
    EXPECT_EQ(games.BestScore("b1"), 700);
    EXPECT_EQ(Listing(), std::set<std::string>{"games.json"});
    EXPECT_TRUE(errors_.empty());
}

TEST_F(GamesFile, KeysOfANewerBuildSurviveASave) {
    Write("games.json", R"({"version": 1, "achievements": {}, "leaderboards": {}, "friends": ["x", 2]})");
    LocalGamesService games({}, dir_);
    games.ReportScore(600, "b1", nullptr);
    const json doc = json::parse(Read("games.json"));
    EXPECT_EQ(doc["friends"], json::array({"x", 2}));
    EXPECT_EQ(doc["leaderboards"]["b1"], 600);
    EXPECT_TRUE(errors_.empty());
}

class PrefsFile : public testing_support::StoredFileTest {
protected:
    void TearDown() override {
        PlayerPrefs::OpenInMemory();
        StoredFileTest::TearDown();
    }
};

TEST_F(PrefsFile, EachHostileFileIsOneLineAndKeepsWhatReadsWell) {
    const Hostile cases[] = {
        {"larger than 1 MB", Oversize(R"({"version": 1, "ints": {"Level": 3}})"), "larger than 1 MB", json::object()},
        {"an int out of range among good ones",
         R"({"version": 1, "ints": {"Level": 3, "Big": 18446744073709551615}, "floats": {"Highscore1": 42.5}})",
         "int \"Big\" is out of range", {{"Level", 3}, {"Highscore1", 42.5}}},
        {"a fractional version", R"({"version": 1.9, "ints": {"Level": 3}})", "\"version\"", json::object()},
        {"an array for the ints", R"({"version": 1, "ints": [3, 4], "floats": {"Highscore1": 42.5}})",
         "\"ints\" is not an object", {{"Highscore1", 42.5}}},
        {"a key stored twice", "{\"version\": 1,\n \"ints\": {\"Level\": 3, \"Level\": 4, \"Difficulty\": 2}}",
         "prefs.json:2:23: key \"Level\" appears twice", {{"Difficulty", 2}}},
        {"a key stored as int and as float",
         R"({"version": 1, "ints": {"Level": 3, "Difficulty": 2}, "floats": {"Level": 3.5}})",
         "\"Level\" is stored both", {{"Difficulty", 2}}},
    };
    for (const Hostile& c : cases) {
        Fresh("prefs.json", c.text);
        PlayerPrefs::Open(dir_);
        ExpectOneLineAndKept("prefs.json", c.text, c.mentions, c.what);
        EXPECT_EQ(PlayerPrefs::Snapshot(), c.kept) << c.what;

        errors_.clear();
        PlayerPrefs::SetInt("Saved", 1);
        PlayerPrefs::Open(dir_);
        json expected = c.kept;
        expected["Saved"] = 1;
        EXPECT_EQ(PlayerPrefs::Snapshot(), expected) << c.what << ": the next save holds what was kept";
        EXPECT_TRUE(errors_.empty()) << c.what << ": " << errors_.front();
    }
}

}  // namespace
