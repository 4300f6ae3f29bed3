#include "game/services/LeaderboardsManager.h"

#include <cfenv>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "game/shared/Difficulty.h"

namespace game {

LeaderboardsManager::LeaderboardsManager() : leaderboardIds(5) {
    const engine::platform::ServiceConfig& config = engine::platform::Config();
    for (int i = 0; i < 5; ++i) leaderboardIds[i] = config.LeaderboardId(i + 1);
}

std::optional<std::int64_t> LeaderboardsManager::ToMilliseconds(float seconds) {
    if (seconds == 0.0f) return std::nullopt;
    // Exact in a double: a float has 24 significant bits, 1000 needs 10 more.
    const double ms = static_cast<double>(seconds) * 1000.0;
    // The default rounding mode, to nearest with halves to even; set here so nothing the
    // platform changed elsewhere decides a player's score.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(ms);
    std::fesetround(mode);
    // 2^63 itself is out of range; anything below it converts exactly.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

void LeaderboardsManager::PostAllScores() {
    for (size_t i = 0; i < leaderboardIds.size(); ++i) {
        const float best = engine::PlayerPrefs::GetFloat(LevelKey(kHighscorePrefix, static_cast<int>(i) + 1));
        if (best == 0.0f) continue;
        const std::optional<std::int64_t> ms = ToMilliseconds(best);
        if (!ms) {
            engine::log::Error("Best time of level " + std::to_string(i + 1) + " is no postable score; not posted");
            continue;
        }
        engine::platform::Games().ReportScore(*ms, leaderboardIds[i], [](bool) {});
    }
}

void LeaderboardsManager::Reflect(engine::Type<LeaderboardsManager>& t) {
    t.field("leaderboardIds", &LeaderboardsManager::leaderboardIds)
        .method("PostAllScores", &LeaderboardsManager::PostAllScores);
}

}  // namespace game

using game::LeaderboardsManager;
SCHILDWACHT_COMPONENT(LeaderboardsManager);
