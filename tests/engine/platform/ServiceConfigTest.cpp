#include "engine/platform/ServiceConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <tuple>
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

namespace {

// Each fault of the configuration is one line naming the file and the field; that field keeps
// its default and every other field is read.
TEST_F(ServiceConfigFile, HostileValuesAreRefusedOneLineEachAndTheRestIsRead) {
    struct Case {
        const char* what;
        std::string local;  // the "adverts.local" object
        const char* mentions;
        double load, show;  // what is used
    };
    const Case cases[] = {
        {"a load of 1e39 s", R"({"loadSeconds": 1e39, "showSeconds": 7})", "adverts.local.loadSeconds", 1.0, 7.0},
        {"a show of 1e39 s", R"({"loadSeconds": 2, "showSeconds": 1e39})", "adverts.local.showSeconds", 2.0, 5.0},
        {"a load over a minute", R"({"loadSeconds": 60.5, "showSeconds": 7})", "adverts.local.loadSeconds", 1.0, 7.0},
        {"a show under a second", R"({"loadSeconds": 2, "showSeconds": 0.5})", "adverts.local.showSeconds", 2.0, 5.0},
        {"a show over two minutes", R"({"loadSeconds": 2, "showSeconds": 121})", "adverts.local.showSeconds", 2.0, 5.0},
        {"a negative load", R"({"loadSeconds": -1, "showSeconds": 7})", "adverts.local.loadSeconds", 1.0, 7.0},
        {"a load given twice", "{\"loadSeconds\": 2,\n \"loadSeconds\": 3, \"showSeconds\": 7}",
         ":3:2: key \"loadSeconds\" appears twice", 1.0, 7.0},
    };
    for (const Case& c : cases) {
        errors.clear();
        const auto config = Read("{\"adverts\": {\"appId\": \"app\",\n\"local\": " + c.local +
                                 "}, \"links\": {\"YT\": \"https://y\"}}");
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(file_.string()), std::string::npos) << c.what << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.mentions), std::string::npos) << c.what << ": " << errors[0];
        EXPECT_EQ(config.adverts.loadSeconds, c.load) << c.what;
        EXPECT_EQ(config.adverts.showSeconds, c.show) << c.what;
        EXPECT_EQ(config.adverts.appId, "app") << c.what;
        EXPECT_EQ(config.Link("YT"), "https://y") << c.what;
    }
}

TEST_F(ServiceConfigFile, TheEndsOfTheRangesAreTaken) {
    for (const auto& [local, load, show] : {std::tuple{R"({"loadSeconds": 0, "showSeconds": 1})", 0.0, 1.0},
                                             std::tuple{R"({"loadSeconds": 60, "showSeconds": 120})", 60.0, 120.0}}) {
        const auto config = Read(std::string(R"({"adverts": {"local": )") + local + "}}");
        EXPECT_EQ(config.adverts.loadSeconds, load);
        EXPECT_EQ(config.adverts.showSeconds, show);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ServiceConfigFile, ADirectoryInItsPlaceIsOneLineNamingItAndTheDefaults) {
    std::error_code ec;
    fs::remove(file_, ec);
    fs::create_directories(file_ / "inside");
    const auto config = LoadServiceConfig(file_);
    fs::remove_all(file_);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file_.string() + " is a directory"), std::string::npos) << errors[0];
    EXPECT_TRUE(config.adverts.appId.empty());
    EXPECT_EQ(config.adverts.showSeconds, 5.0);
}

}  // namespace
