// Each of the five levels, once finished, has its own achievement reported.
#include <string>
#include <vector>

#include "engine/platform/Services.h"
#include "game/services/AchievementsManager.h"
#include "support/GameFixture.h"

namespace {

namespace platform = engine::platform;

class ReportedAchievements : public platform::GamesService {
public:
    std::vector<std::string> ids;
    void SetDebugLogging(bool) override {}
    void Authenticate(platform::SignInInteractivity, std::function<void(platform::SignInStatus)>) override {}
    void ReportProgress(const std::string& id, double) override { ids.push_back(id); }
    void ReportScore(std::int64_t, const std::string&, std::function<void(bool)>) override {}
    void ShowLeaderboardUI(const std::string&, platform::LeaderboardTimeSpan) override {}
};

class LevelAchievements : public testing_support::GameFixture {
protected:
    // The managers' scene with the given levels stored as finished; the first frame reports.
    std::vector<std::string> ReportedFor(const std::vector<int>& finished) {
        Load("Services.json");
        for (int level : finished) engine::PlayerPrefs::SetInt("isDone" + std::to_string(level), 1);
        auto owned = std::make_unique<ReportedAchievements>();
        ReportedAchievements* games = owned.get();
        platform::SetGamesService(std::move(owned));
        Frames(1);
        std::vector<std::string> ids = games->ids;
        platform::StopServices();
        return ids;
    }
};

TEST_F(LevelAchievements, EveryFinishedLevelFromTheFirstToTheFifthIsReported) {
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(ReportedFor({level}),
                  std::vector<std::string>{"schildwacht.achievement.level" + std::to_string(level)});
    }
    EXPECT_EQ(ReportedFor({1, 2, 3, 4, 5}),
              (std::vector<std::string>{"schildwacht.achievement.level1", "schildwacht.achievement.level2",
                                        "schildwacht.achievement.level3", "schildwacht.achievement.level4",
                                        "schildwacht.achievement.level5"}));
}

}  // namespace
