// The listener a host registers to persist replaced files: told of each file once it is in
// place, never of a write that failed.
#include "engine/platform/SafeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::platform;

class ReplacedListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("safefile-listener-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetReplacedListener([this](const fs::path& file) {
            told_.push_back(file);
            // By then the new text is the file's: persisting it now keeps the whole save.
            seen_.push_back(ReadWholeFile(file).value_or("<unreadable>"));
        });
    }
    void TearDown() override {
        SetReplacedListener(nullptr);
        engine::PlayerPrefs::OpenInMemory();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::vector<fs::path> told_;
    std::vector<std::string> seen_;
};

TEST_F(ReplacedListenerTest, ToldOfEachReplacedFileAfterItIsInPlace) {
    std::string error;
    ASSERT_TRUE(ReplaceFileSafely(dir_ / "a.json", "one", error)) << error;
    ASSERT_TRUE(ReplaceFileSafely(dir_ / "a.json", "two", error)) << error;
    EXPECT_EQ(told_, (std::vector<fs::path>{dir_ / "a.json", dir_ / "a.json"}));
    EXPECT_EQ(seen_, (std::vector<std::string>{"one", "two"}));
}

TEST_F(ReplacedListenerTest, NotToldOfAFailedWrite) {
    std::string error;
    EXPECT_FALSE(ReplaceFileSafely(dir_ / "missing" / "a.json", "text", error));
    EXPECT_TRUE(told_.empty());
}

TEST_F(ReplacedListenerTest, EveryPreferenceSaveIsTold) {
    engine::PlayerPrefs::Open(dir_);
    told_.clear();
    engine::PlayerPrefs::SetFloat("BestTime", 83.25f);
    engine::PlayerPrefs::SetInt("Shake", 0);
    ASSERT_EQ(told_.size(), 2u);
    EXPECT_EQ(told_.back(), dir_ / "prefs.json");
    EXPECT_NE(seen_.back().find("\"Shake\": 0"), std::string::npos) << seen_.back();
}

}  // namespace
