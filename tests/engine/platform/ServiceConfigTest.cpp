/*
 * Checks how a JSON file of service identifiers is read into a config object. One test loads the
 * file in the source tree; the others pass faulty text through the fixture's temporary file and
 * count the logged errors. Loading reports faults in the log and still returns a usable object.
 */
#include "engine/platform/ServiceConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/Log.h"

namespace {

namespace fs = std::filesystem;
using engine::platform::LoadServiceConfig;

class ServiceConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        // The name depends on the process alone, so tests in one process reuse the file in turn
        // and teardown removes it.
        file_ = fs::temp_directory_path() / ("schildwacht-services-" + std::to_string(::getpid()) + ".json");
        listener_ = engine::log::AddListener([this](engine::log::Level l, const std::string& t) {
            if (l == engine::log::Level::Error) errors.push_back(t);
        });
    }
    void TearDown() override {
        engine::log::RemoveListener(listener_);
        std::error_code ec;
        fs::remove(file_, ec);
    }
    // The temporary stream closes at the end of its statement, so the loader reads the complete
    // text.
    engine::platform::ServiceConfig Read(const std::string& text) {
        std::ofstream(file_) << text;
        return LoadServiceConfig(file_);
    }
    fs::path file_;
    std::vector<std::string> errors;

private:
    int listener_ = 0;
};

TEST_F(ServiceConfigFile, TheShippedFileHoldsEveryIdentifier) {
    const auto c = LoadServiceConfig(fs::path(SCHILDWACHT_SOURCE_DIR) / "assets/config/services.json");
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(c.adverts.appId.empty());
    EXPECT_FALSE(c.adverts.rewardedUnit.empty());
    EXPECT_EQ(c.games.levelAchievements.size(), 5u);
    EXPECT_FALSE(c.games.bossAchievement.empty());
    ASSERT_EQ(c.games.leaderboards.size(), 5u);
    for (int level = 1; level <= 5; ++level) EXPECT_FALSE(c.LeaderboardId(level).empty()) << level;
    // rfind from position 0 can match just at the start, so a result of 0 means the link begins
    // with https.
    EXPECT_EQ(c.Link("YT").rfind("https://", 0), 0u);
    EXPECT_EQ(c.Link("GP").rfind("https://", 0), 0u);
}

TEST_F(ServiceConfigFile, AFaultyFieldIsNamedAndKeepsItsDefault) {
    struct Case {
        const char* text;
        const char* field;
    };
    // Each text has one fault, and the error must give the dotted path of that field.
    for (const Case& c : {Case{R"({"adverts": {"local": {"showSeconds": 0}}})", "adverts.local.showSeconds"},
                          Case{R"({"adverts": {"offline": "yes"}})", "adverts.offline"},
                          Case{R"({"games": {"levelAchievements": ["a", 2]}})", "games.levelAchievements"},
                          Case{R"({"games": {"leaderboards": [{"title": "no id"}]}})", "games.leaderboards"},
                          Case{R"({"links": {"YT": 5}})", "links.YT"}}) {
        // The list grows over the whole test, so it is emptied for each case.
        errors.clear();
        const auto config = Read(c.text);
        ASSERT_EQ(errors.size(), 1u) << c.text;
        EXPECT_NE(errors[0].find(c.field), std::string::npos) << errors[0];
        // 5.0 is the default: the rejected 0 of the first case must not replace it, and the other
        // cases don't set it.
        EXPECT_EQ(config.adverts.showSeconds, 5.0);
        EXPECT_FALSE(config.adverts.offline);
    }
}

TEST_F(ServiceConfigFile, BrokenJsonIsOneLineAndNoIdentifiers) {
    const auto c = Read("{\"adverts\": ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(c.adverts.rewardedUnit.empty());
    EXPECT_TRUE(c.LeaderboardId(1).empty());
    // Lookups outside the loaded lists give an empty string.
    EXPECT_TRUE(c.LevelAchievement(6).empty());
}

}  // namespace
