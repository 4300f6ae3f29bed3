// Preference files left by crashes, by newer builds, or by something else standing in the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/platform/PlayerPrefs.h"
#include "support/StoredFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using testing_support::kDirectory;

class PrefsFiles : public testing_support::StoredFileTest {
protected:
    void TearDown() override {
        PlayerPrefs::OpenInMemory();
        StoredFileTest::TearDown();
    }
};

}  // namespace

TEST_F(PrefsFiles, TemporariesOfEndedRunsGoAtOpenThoseOfLiveRunsStay) {
    const std::string dead = "prefs.json.tmp-" + std::to_string(DeadPid());
    const std::string own = "prefs.json.tmp-" + std::to_string(::getpid());  // left by an earlier run with our pid
    // The parent process is still running during the test, so its pid stands for a live run.
    const std::string live = "prefs.json.tmp-" + std::to_string(::getppid());
    // The last two names must survive as well: one has no pid after the dash, the other does not
    // belong to prefs.json.
    for (const std::string& n : {dead, own, live, std::string("prefs.json.tmp-x"), std::string("other.tmp-1")}) Write(n, "{");
    Write("prefs.json", R"({"version": 1, "ints": {"Level": 3}})");
    PlayerPrefs::Open(dir_);
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 3);
    EXPECT_FALSE(fs::exists(dir_ / dead));
    EXPECT_FALSE(fs::exists(dir_ / own));
    EXPECT_TRUE(fs::exists(dir_ / live)) << "a running process may be about to rename it";
    EXPECT_TRUE(fs::exists(dir_ / "prefs.json.tmp-x"));
    EXPECT_TRUE(fs::exists(dir_ / "other.tmp-1"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(PrefsFiles, KeysOfANewerBuildSurviveASave) {
    Write("prefs.json", R"({"version": 1, "ints": {"Level": 3}, "floats": {}, "achievements": {"first": true}, "z": [1, 2]})");
    PlayerPrefs::Open(dir_);
    PlayerPrefs::SetInt("Level", 4);
    const auto doc = nlohmann::json::parse(Read("prefs.json"));
    EXPECT_EQ(doc["ints"]["Level"], 4);
    EXPECT_EQ(doc["achievements"], nlohmann::json({{"first", true}}));
    EXPECT_EQ(doc["z"], nlohmann::json::array({1, 2}));
    PlayerPrefs::Open(dir_);
    PlayerPrefs::SetFloat("Volume", 0.5f);
    EXPECT_EQ(nlohmann::json::parse(Read("prefs.json"))["z"], nlohmann::json::array({1, 2})) << "kept again";
}

TEST_F(PrefsFiles, ADirectoryInTheFilesPlaceIsNeitherMovedNorWrittenOver) {
    Fresh("prefs.json", kDirectory);
    PlayerPrefs::Open(dir_);
    ExpectOneLineAndKept("prefs.json", kDirectory, "is a directory", "at the open");
    PlayerPrefs::SetInt("Level", 2);
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 2);
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs.json" / "inside"));
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.damaged-1"));
}

TEST_F(PrefsFiles, NumbersBeyondRangeOrNestingTooDeepAreDamage) {
    for (const std::string& text : {std::string(R"({"version": 1, "floats": {"f": 1e400}})"),
                                   R"({"version": 1, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}"}) {
        Fresh("prefs.json", text);
        PlayerPrefs::Open(dir_);
        ExpectOneLineAndKept("prefs.json", text, "is damaged", text.substr(0, 40));
    }
}
