/*
 * Looks the keeper up anew on every call and stores no pointer to it. Nothing is returned, so a
 * caller cannot tell a skipped call from one that was made.
 */
#include "game/flow/LiveServices.h"

#include "engine/World.h"
#include "game/services/AchievementsManager.h"
#include "game/services/LeaderboardsManager.h"

namespace game {

void ReportFinishedLevels() {
    if (auto* keeper = engine::FindFirst<AchievementsManager>()) keeper->SetAchievements();
}

void PostAllBestTimes() {
    if (auto* poster = engine::FindFirst<LeaderboardsManager>()) poster->PostAllScores();
}

void InvalidateBossAchievement() {
    if (auto* keeper = engine::FindFirst<AchievementsManager>()) keeper->AchievementIsValid = false;
}

}  // namespace game
