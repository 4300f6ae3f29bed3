#include "engine/platform/PlayerPrefs.h"

#include "engine/platform/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

std::string ReadPrefsText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WritePrefsText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::set<std::string> PrefsListing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A fresh data directory per test and the error lines logged while it runs.
class Prefs : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        // The process id keeps parallel test processes apart, the counter keeps tests within one
        // process apart.
        static int counter = 0;
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A slash would be taken as a path separator and nest the directory, so a name ending in
        // "/3" becomes one ending in "_3".
        for (char& c : name)
            if (c == '/') c = '_';  // parametrised test names contain '/'
        dir_ = fs::temp_directory_path() /
               ("schildwacht-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" + name);
        // Clears what an earlier process with the same id may have left. The directory is not
        // created here: Open does that, and tests that plant a file first create it themselves.
        fs::remove_all(dir_);
        listener_ = engine::log::AddListener([this](engine::log::Level level, const std::string& line) {
            if (level == engine::log::Level::Error) errors_.push_back(line);
        });
    }
    void TearDown() override {
        // The listener captured this, so it must go before the fixture is destroyed.
        engine::log::RemoveListener(listener_);
        // Detaches the store from dir_ before the directory is deleted.
        PlayerPrefs::OpenInMemory();
        // With an error code a failed cleanup doesn't throw and so doesn't fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / "prefs.json"; }

    fs::path dir_;
    int listener_ = 0;
    std::vector<std::string> errors_;
};

TEST_F(Prefs, AbsentKeysReadZeroAndAreNotPresent) {
    PlayerPrefs::OpenInMemory();
    // In memory there is no backing file, hence an empty path.
    EXPECT_TRUE(PlayerPrefs::FilePath().empty());
    PlayerPrefs::Open(dir_);
    EXPECT_EQ(PlayerPrefs::FilePath(), File());
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("Highscore3"), 0.0f);
    EXPECT_FALSE(PlayerPrefs::HasKey("DifficultySet"));
    EXPECT_FALSE(fs::exists(File())) << "reading alone must not create the file";

    PlayerPrefs::SetInt("DifficultySet", 0);  // a stored 0 is still present
    EXPECT_TRUE(PlayerPrefs::HasKey("DifficultySet"));
    EXPECT_FALSE(PlayerPrefs::HasKey("difficultyset")) << "keys are case-sensitive";
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Prefs, ValuesSurviveReopenInReadableFile) {
    const fs::path nested = dir_ / "a" / "b";  // Open creates missing directories
    PlayerPrefs::Open(nested);
    PlayerPrefs::SetInt("Difficulty", 3);
    PlayerPrefs::SetInt("Low", std::numeric_limits<int>::min());
    PlayerPrefs::SetFloat("Highscore3", 42.5f);
    PlayerPrefs::SetInt("Difficulty", 1);  // a write replaces the value

    PlayerPrefs::OpenInMemory();  // drop the memory so the next values must come from the file
    EXPECT_FALSE(PlayerPrefs::HasKey("Difficulty"));
    PlayerPrefs::Open(nested);
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Low"), std::numeric_limits<int>::min());
    EXPECT_EQ(PlayerPrefs::GetFloat("Highscore3"), 42.5f);

    const auto doc = nlohmann::json::parse(ReadPrefsText(nested / "prefs.json"));
    EXPECT_EQ(doc, nlohmann::json::parse(
                       R"({"version":1,"ints":{"Difficulty":1,"Low":-2147483648},"floats":{"Highscore3":42.5}})"));

    const nlohmann::json snap = PlayerPrefs::Snapshot();
    EXPECT_EQ(snap.dump(), R"({"Difficulty":1,"Highscore3":42.5,"Low":-2147483648})");
    EXPECT_TRUE(snap["Difficulty"].is_number_integer());
    EXPECT_TRUE(snap["Highscore3"].is_number_float());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Prefs, IntAndFloatOfOneKeyReplaceEachOther) {
    PlayerPrefs::Open(dir_);
    PlayerPrefs::SetInt("k", 5);
    PlayerPrefs::SetFloat("k", 2.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 0) << "a float is not read as int";
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 2.0f);
    EXPECT_TRUE(PlayerPrefs::Snapshot()["k"].is_number_float());

    PlayerPrefs::Open(dir_);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 2.0f) << "an integral float keeps its type in the file";

    PlayerPrefs::SetInt("k", 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 0.0f);
    PlayerPrefs::Open(dir_);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 0.0f);
    const auto doc = nlohmann::json::parse(ReadPrefsText(File()));
    EXPECT_FALSE(doc["floats"].contains("k"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Prefs, FloatsRoundTripExactly) {
    const std::vector<float> awkward = {
        0.1f, 1e-7f, 123456.789f, 1.0f / 3.0f, -0.0f, 16777217.0f, std::nextafter(1.0f, 2.0f),
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), 3.4028234e38f,
        9.99999944e-11f, 0.3f,
    };
    PlayerPrefs::Open(dir_);
    for (std::size_t i = 0; i < awkward.size(); ++i) PlayerPrefs::SetFloat("f" + std::to_string(i), awkward[i]);
    PlayerPrefs::Open(dir_);
    const nlohmann::json snap = PlayerPrefs::Snapshot();
    for (std::size_t i = 0; i < awkward.size(); ++i) {
        const std::string key = "f" + std::to_string(i);
        const auto want = std::bit_cast<std::uint32_t>(awkward[i]);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(PlayerPrefs::GetFloat(key)), want) << "file, value " << awkward[i];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(snap.at(key).get<float>()), want) << "snapshot, value " << awkward[i];
    }
    // Short values stay short in the file, so people can read and edit it.
    EXPECT_NE(ReadPrefsText(File()).find("0.1,"), std::string::npos) << ReadPrefsText(File());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(Prefs, WritesLeaveOnlyTheFile) {
    PlayerPrefs::Open(dir_);
    for (int i = 0; i < 5; ++i) {
        PlayerPrefs::SetInt("isDone" + std::to_string(i), 1);
        PlayerPrefs::SetFloat("Highscore" + std::to_string(i), 10.0f + static_cast<float>(i));
    }
    EXPECT_EQ(PrefsListing(dir_), std::set<std::string>{"prefs.json"});
}

TEST_F(Prefs, FailedWriteLogsOneErrorAndKeepsTheValue) {
    PlayerPrefs::Open(dir_);
    PlayerPrefs::SetInt("Difficulty", 2);
    // A non-empty directory in the file's place makes the final rename fail.
    fs::remove(File());
    fs::create_directories(File() / "blocker");

    PlayerPrefs::SetInt("Difficulty", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 3);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("prefs.json"), std::string::npos) << errors_[0];
    EXPECT_EQ(PrefsListing(dir_), std::set<std::string>{"prefs.json"}) << "the temporary file is removed";
}

TEST_F(Prefs, BoundaryValuesAreAccepted) {
    fs::create_directories(dir_);
    WritePrefsText(File(), R"({"version":1,"ints":{"max":2147483647,"min":-2147483648},"floats":{"whole":3}})");
    PlayerPrefs::Open(dir_);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(PlayerPrefs::GetInt("max"), std::numeric_limits<int>::max());
    EXPECT_EQ(PlayerPrefs::GetInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(PlayerPrefs::GetFloat("whole"), 3.0f) << "an integer literal is a valid float value";
    EXPECT_EQ(PlayerPrefs::GetInt("whole"), 0);
}

// The parameter is the full text of one damaged file.
class DamagedPrefs : public Prefs, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedPrefs, FileIsMovedAsideAndStoreStartsEmpty) {
    const std::string damaged = GetParam();
    fs::create_directories(dir_);
    WritePrefsText(File(), damaged);

    PlayerPrefs::Open(dir_);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(File().string()), std::string::npos) << errors_[0];
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 0);
    EXPECT_EQ(PrefsListing(dir_), std::set<std::string>{"prefs.json.damaged-1"});
    EXPECT_EQ(ReadPrefsText(dir_ / "prefs.json.damaged-1"), damaged);

    // The next write starts a good file, and the damaged copy stays as it was.
    PlayerPrefs::SetInt("b", 4);
    errors_.clear();
    PlayerPrefs::Open(dir_);
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(PlayerPrefs::GetInt("b"), 4);
    EXPECT_EQ(ReadPrefsText(dir_ / "prefs.json.damaged-1"), damaged);
}

// Numbers sit just past the limits: 2147483648 and -2147483649 are one outside int, and
// 3.4028236e38 rounds to infinity as a float. 18446744073709551615 would turn into -1 if it were
// cast to a signed type before the range check. The last case has one key in both maps, which the
// store itself never writes.
INSTANTIATE_TEST_SUITE_P(
    Prefs, DamagedPrefs,
    ::testing::Values(
        "", "not json {", R"({"version":1,"ints":{"a":1})", "[1,2]", R"({"ints":{"a":1}})",
        R"({"version":2,"ints":{"a":1}})", R"({"version":1,"ints":[1]})", R"({"version":1,"floats":"a"})",
        R"({"version":1,"ints":{"a":"2"}})", R"({"version":1,"ints":{"a":2.5}})",
        R"({"version":1,"ints":{"a":true}})", R"({"version":1,"ints":{"a":2147483648}})",
        R"({"version":1,"ints":{"a":-2147483649}})", R"({"version":1,"ints":{"a":18446744073709551615}})",
        R"({"version":1,"floats":{"a":null}})", R"({"version":1,"floats":{"a":"1.5"}})",
        R"({"version":1,"floats":{"a":1e300}})", R"({"version":1,"floats":{"a":3.4028236e38}})", R"({"version":1,"ints":{"a":1},"floats":{"a":1.5}})"));

TEST_F(Prefs, EarlierDamagedCopiesAreKept) {
    fs::create_directories(dir_);
    WritePrefsText(dir_ / "prefs.json.damaged-1", "first");
    WritePrefsText(dir_ / "prefs.json.damaged-2", "second");
    WritePrefsText(File(), "third");
    PlayerPrefs::Open(dir_);
    EXPECT_EQ(ReadPrefsText(dir_ / "prefs.json.damaged-1"), "first");
    EXPECT_EQ(ReadPrefsText(dir_ / "prefs.json.damaged-2"), "second");
    EXPECT_EQ(ReadPrefsText(dir_ / "prefs.json.damaged-3"), "third");
    EXPECT_EQ(errors_.size(), 1u);
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied, because a later setenv may invalidate the pointer from getenv. A
    // null value unsets the variable. The name is kept as a pointer, so it must outlive the
    // object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // An empty optional means the variable was unset before, which differs from set but empty, so
    // it is unset again.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefsDataDir, FollowsXdgThenHome) {
    {
        // The paths need not exist, as just the returned path is compared. The guards restore both
        // variables at the end of the block.
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
        ScopedEnv home("HOME", "/home/p");
        EXPECT_EQ(PlayerPrefs::DefaultDataDir(), fs::path("/xdg/data/schildwacht"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/p");
        EXPECT_EQ(PlayerPrefs::DefaultDataDir(), fs::path("/home/p/.local/share/schildwacht"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");  // not allowed by the XDG rules
        ScopedEnv home("HOME", "/home/p");
        EXPECT_EQ(PlayerPrefs::DefaultDataDir(), fs::path("/home/p/.local/share/schildwacht"));
    }
}

}  // namespace
