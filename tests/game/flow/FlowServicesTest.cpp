// Where the flow meets the games service: best times posted, finished levels reported, the boss
// achievement lost to a difficulty change in the boss level.
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/Services.h"
#include "game/flow/SettingsManager.h"
#include "game/flow/Timer_.h"
#include "game/services/AchievementsManager.h"
#include "support/GameFixture.h"

namespace {

using engine::PlayerPrefs;
namespace platform = engine::platform;

class FlowCountingGames : public platform::GamesService {
public:
    int scores = 0, progress = 0;
    void SetDebugLogging(bool) override {}
    void Authenticate(platform::SignInInteractivity, std::function<void(platform::SignInStatus)> cb) override {
        // Answers inside the call, so whatever waits for the sign-in goes on without another
        // frame.
        if (cb) cb(platform::SignInStatus::Success);
    }
    void ShowLeaderboardUI(const std::string&, platform::LeaderboardTimeSpan) override {}
    void ReportProgress(const std::string&, double) override { ++progress; }
    void ReportScore(std::int64_t, const std::string&, std::function<void(bool)> cb) override {
        ++scores;
        if (cb) cb(true);
    }
};

class FlowServices : public testing_support::GameFixture {
protected:
    void Level(int buildIndex) {
        Load("FlowLevel.json", buildIndex);
        auto owned = std::make_unique<FlowCountingGames>();
        games = owned.get();
        platform::SetGamesService(std::move(owned));
        Frames(1);
        games->scores = games->progress = 0;
    }
    void Finish(float seconds) {
        world->FindFirst<game::Timer_>()->time = seconds;
        Object("Walker")->transform().SetPosition({10, 0});
        Frames(2);
    }
    FlowCountingGames* games = nullptr;
};

}  // namespace

TEST_F(FlowServices, OnlyANewBestTimePostsTheScoresAndEveryFinishReportsTheLevels) {
    struct Case {
        float stored, time;
        bool posted;
    };
    for (const Case c : {Case{0, 42.5f, true}, Case{42.5f, 50, false}, Case{42.5f, 40, true}}) {
        SCOPED_TRACE(testing::Message() << c.stored << " then " << c.time);
        Level(3);
        // A stored 0 means no best time, so the key is left absent for that case. With 42.5
        // stored, finishing in 50 posts nothing and finishing in 40 posts.
        if (c.stored != 0) PlayerPrefs::SetFloat("Highscore3", c.stored);
        Finish(c.time);
        EXPECT_EQ(games->scores > 0, c.posted);
        EXPECT_GT(games->progress, 0) << "isDone3 is reported";
        TearDown();
    }
}

TEST_F(FlowServices, ADifficultyChangeInTheBossLevelLosesTheBossAchievementElsewhereNot) {
    struct Case {
        int level, from;
        bool valid;
    };
    // Going down from 2 gives a real difficulty and going down from 0 gives none, yet both lose
    // the achievement in level 5. The same step from 2 in levels 4 and 1 keeps it.
    for (const Case c : {Case{5, 2, false}, Case{5, 0, false}, Case{4, 2, true}, Case{1, 2, true}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " from " << c.from);
        Level(c.level);
        auto* settings = Get<game::SettingsManager>("PauseMenu/PauseUI");
        settings->difficltySetting = c.from;
        settings->ChangeDifficultySettingsDown();  // from 0: -1, no difficulty at all
        ASSERT_NE(game::AchievementsManager::Instance.get(), nullptr);
        EXPECT_EQ(game::AchievementsManager::Instance->AchievementIsValid, c.valid);
        TearDown();
    }
}
