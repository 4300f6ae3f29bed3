#pragma once
// The flow's calls into the online games service's keepers. Each is made on the live instance
// at the moment of use; without one the call is skipped, as a scene without the service allows.
namespace game {

// AchievementsManager.SetAchievements: reports every finished level.
void ReportFinishedLevels();
// LeaderboardsManager.PostAllScores: posts every stored best time.
void PostAllBestTimes();
// AchievementsManager.AchievementIsValid = false: the boss achievement is lost for this run.
void InvalidateBossAchievement();

}  // namespace game
