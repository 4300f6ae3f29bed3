// Preference files left by crashes, by newer builds, or by something else standing in the way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

std::string Read(const fs::path& p) {
    // Binary mode keeps the bytes as they are, and a file that cannot be opened reads as an empty
    // string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrefsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        // The test's name keeps the directories of one run apart, the pid those of different runs.
        dir_ = fs::temp_directory_path() / ("schildwacht-prefs-hostile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        listener_ = engine::log::AddListener([this](engine::log::Level level, const std::string& line) {
            if (level == engine::log::Level::Error) errors_.push_back(line);
        });
    }
    void TearDown() override {
        engine::log::RemoveListener(listener_);
        // PlayerPrefs is shared by the whole program, so it is switched to memory before its
        // directory is deleted; otherwise the next test would start with this one's store.
        PlayerPrefs::OpenInMemory();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // following Open sees all of it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }

    fs::path dir_;
    int listener_ = 0;
    std::vector<std::string> errors_;
};

// A pid that no process has: a child that has already been reaped.
int DeadPid() {
    // An ended child keeps its pid as a zombie until waitpid collects it, so the wait is what
    // makes the pid dead. The child leaves through _exit, which skips the exit handlers and
    // buffered output copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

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
    // Setting one value rewrites the file, so the unknown keys have to be carried from the load
    // into the save.
    PlayerPrefs::SetInt("Level", 4);
    const auto doc = nlohmann::json::parse(Read(dir_ / "prefs.json"));
    EXPECT_EQ(doc["ints"]["Level"], 4);
    EXPECT_EQ(doc["achievements"], nlohmann::json({{"first", true}}));
    EXPECT_EQ(doc["z"], nlohmann::json::array({1, 2}));
    // The file is now one that the store wrote itself; a second load and save shows that the
    // unknown keys are not lost on the next round.
    PlayerPrefs::Open(dir_);
    PlayerPrefs::SetFloat("Volume", 0.5f);
    EXPECT_EQ(nlohmann::json::parse(Read(dir_ / "prefs.json"))["z"], nlohmann::json::array({1, 2})) << "kept again";
}

TEST_F(PrefsFiles, ADirectoryInTheFilesPlaceIsNeitherMovedNorWrittenOver) {
    // The inner directory is there to show at the end that the contents were left alone.
    fs::create_directories(dir_ / "prefs.json" / "inside");
    PlayerPrefs::Open(dir_);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("is a directory"), std::string::npos) << errors_[0];
    // Nothing can be saved in this state, yet the value must still hold in memory.
    PlayerPrefs::SetInt("Level", 2);
    EXPECT_EQ(PlayerPrefs::GetInt("Level"), 2);
    EXPECT_TRUE(fs::is_directory(dir_ / "prefs.json" / "inside"));
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.damaged-1"));
}

TEST_F(PrefsFiles, NumbersBeyondRangeOrNestingTooDeepAreDamage) {
    // 1e400 is valid JSON but too large for a double, and 100000 nested arrays must be turned down
    // by a depth limit. Both count as damage to the whole file, even though the deep nesting sits
    // under an unknown key.
    for (const std::string& text : {std::string(R"({"version": 1, "floats": {"f": 1e400}})"),
                                   R"({"version": 1, "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}"}) {
        // An empty directory for each text means the file moved aside is numbered 1 both times.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        errors_.clear();
        Write("prefs.json", text);
        PlayerPrefs::Open(dir_);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("is damaged"), std::string::npos) << errors_[0];
        EXPECT_EQ(Read(dir_ / "prefs.json.damaged-1"), text) << "moved aside byte for byte";
    }
}
