#pragma once
// Posts every stored best time to its level's leaderboard, in milliseconds. One per level
// scene; entry i of leaderboardIds belongs to the level with build index i + 1.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class LeaderboardsManager : public engine::Component {
public:
    // The configured five, in level order, unless the scene gives its own.
    std::vector<std::string> leaderboardIds;

    LeaderboardsManager();

    void PostAllScores();

    // Seconds as whole milliseconds, to the nearest, an exact half to the even one; nullopt
    // for 0 (no time yet) and for what no 64-bit score can hold.
    static std::optional<std::int64_t> ToMilliseconds(float seconds);

    static void Reflect(engine::Type<LeaderboardsManager>& t);
};

}  // namespace game
