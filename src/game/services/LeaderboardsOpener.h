#pragma once
// The five buttons of the main menu's leaderboards panel: each opens one level's leaderboard
// screen of the games service.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class LeaderboardsOpener : public engine::Component {
public:
    void OpenFirstLeaderboard() { Open(1); }
    void OpenSecondLeaderboard() { Open(2); }
    void OpenThirdLeaderboard() { Open(3); }
    void OpenFourthLeaderboard() { Open(4); }
    void OpenFifthLeaderboard() { Open(5); }

    void SignInToGooglePlayServices();

    static void Reflect(engine::Type<LeaderboardsOpener>& t);

private:
    void Open(int level);
};

}  // namespace game
