/*
 * Keeps a single instance alive across level loads and turns saved progress into achievement
 * reports. Start reports the finished levels and opens the boss achievement, which stays open
 * until MakeAchievementUnvalid closes it.
 */
#include "game/services/AchievementsManager.h"

#include <string>

#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "game/shared/Difficulty.h"

namespace game {

void AchievementsManager::Awake() {
    // A later copy removes itself and returns before it can replace Instance.
    if (Instance) {
        engine::Destroy(&gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

void AchievementsManager::Start() {
    SetAchievements();
    AchievementIsValid = true;
}

void AchievementsManager::SetAchievements() {
    const engine::platform::ServiceConfig& config = engine::platform::Config();
    // Levels count from 1 to 5, and only a stored 1 counts as finished.
    for (int k = 1; k <= 5; ++k)
        if (engine::PlayerPrefs::GetInt(LevelKey(kIsDonePrefix, k)) == 1)
            engine::platform::Games().ReportProgress(config.LevelAchievement(k), 100.0);
}

void AchievementsManager::SetGrubreaperAchievement() {
    // The difficulty is read at the time of the call, so it must still be stored as Nightmare
    // then.
    if (AchievementIsValid && engine::PlayerPrefs::GetInt(kDifficultyKey) == Nightmare)
        engine::platform::Games().ReportProgress(engine::platform::Config().games.bossAchievement, 100.0);
}

void AchievementsManager::Reflect(engine::Type<AchievementsManager>& t) {
    t.field("AchievementIsValid", &AchievementsManager::AchievementIsValid)
        .method("SetAchievements", &AchievementsManager::SetAchievements)
        .method("SetGrubreaperAchievement", &AchievementsManager::SetGrubreaperAchievement)
        .method("MakeAchievementUnvalid", &AchievementsManager::MakeAchievementUnvalid);
}

}  // namespace game

using game::AchievementsManager;
SCHILDWACHT_COMPONENT(AchievementsManager);
