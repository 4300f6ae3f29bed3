// The boss's death reports the boss achievement through the run's achievements keeper: on
// nightmare only, and not after the difficulty was changed in the boss level.
#include "engine/platform/LocalGamesService.h"
#include "engine/platform/Services.h"
#include "game/boss/BossEnemy.h"
#include "game/boss/BossLives.h"
#include "game/services/AchievementsManager.h"
#include "support/GameFixture.h"

namespace {

class BossAchievement : public testing_support::GameFixture {
protected:
    // Kills the fixture's boss with the stored difficulty; whether the achievement was reported.
    bool KillOn(int difficulty, bool changedInTheBossLevel) {
        Load("BossField.json", 5);
        engine::PlayerPrefs::SetInt("Difficulty", difficulty);
        world->CreateObject("AchievementsManager")->AddComponent<game::AchievementsManager>();
        Frames(1);
        if (changedInTheBossLevel) game::AchievementsManager::Instance->MakeAchievementUnvalid();
        auto* boss = Get<game::BossEnemy>("Boss");
        Object("Boss")->SetActive(true);
        for (int i = 0; i < 600 && !engine::ReadField(*boss, "isActive").get<bool>(); ++i) Frames(1);
        auto* health = Get<game::BossLives>("Boss");
        health->totalLives = 1;
        health->DamageBoss();
        Frames(1);
        const bool reported = engine::platform::LocalGames()
                                  ->AchievementProgress(engine::platform::Config().games.bossAchievement)
                                  .has_value();
        TearDown();
        return reported;
    }
};

TEST_F(BossAchievement, OnlyANightmareKillInAnUnchangedRunCounts) {
    EXPECT_TRUE(KillOn(3, false));
    EXPECT_FALSE(KillOn(2, false));
    EXPECT_FALSE(KillOn(3, true));
}

}  // namespace
