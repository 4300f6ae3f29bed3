#include "game/flow/LiveServices.h"

#include <string_view>

#include "engine/Reflection.h"
#include "engine/World.h"

namespace game {
namespace {

// By registered name, so the flow needs nothing of the services' code but their names.
engine::Component* Live(std::string_view type) {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->FindFirstByTypeName(type) : nullptr;
}

}  // namespace

void ReportFinishedLevels() {
    if (engine::Component* keeper = Live("AchievementsManager")) engine::CallMethod(*keeper, "SetAchievements", {});
}

void PostAllBestTimes() {
    if (engine::Component* poster = Live("LeaderboardsManager")) engine::CallMethod(*poster, "PostAllScores", {});
}

void InvalidateBossAchievement() {
    if (engine::Component* keeper = Live("AchievementsManager")) engine::WriteField(*keeper, "AchievementIsValid", false);
}

}  // namespace game
