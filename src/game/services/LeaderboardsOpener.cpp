/*
 * Turns a button's level number into a leaderboard id and asks the active social service for its
 * all-time screen. Each opening also requests a sign-in, whose success is only logged and not
 * stored here.
 */
#include "game/services/LeaderboardsOpener.h"

#include "engine/platform/Log.h"
#include "engine/platform/Services.h"

namespace game {

// The callback captures nothing, so it does not matter whether this component still exists when
// the answer arrives.
void LeaderboardsOpener::SignInToGooglePlayServices() {
    engine::platform::Games().Authenticate(engine::platform::SignInInteractivity::CanPromptAlways,
                                           [](engine::platform::SignInStatus status) {
                                               if (status == engine::platform::SignInStatus::Success)
                                                   engine::log::Info("Now connected to goolge play");
                                           });
}

// level counts from 1 and is looked up unchanged: the second button passes 2 and gets the id
// configured for 2.
void LeaderboardsOpener::Open(int level) {
    SignInToGooglePlayServices();
    // Not waiting for the sign-in: the screen is asked for at once, of the active social service.
    engine::platform::GamesService* social = engine::platform::ActiveSocial();
    if (!social) {
        engine::log::Error("Leaderboard not shown: the games service is not the active social service");
        return;
    }
    social->ShowLeaderboardUI(engine::platform::Config().LeaderboardId(level),
                              engine::platform::LeaderboardTimeSpan::AllTime);
}

// Open itself is not registered; scene controls reach it through the five named methods, each with
// a fixed level.
void LeaderboardsOpener::Reflect(engine::Type<LeaderboardsOpener>& t) {
    t.method("OpenFirstLeaderboard", &LeaderboardsOpener::OpenFirstLeaderboard)
        .method("OpenSecondLeaderboard", &LeaderboardsOpener::OpenSecondLeaderboard)
        .method("OpenThirdLeaderboard", &LeaderboardsOpener::OpenThirdLeaderboard)
        .method("OpenFourthLeaderboard", &LeaderboardsOpener::OpenFourthLeaderboard)
        .method("OpenFifthLeaderboard", &LeaderboardsOpener::OpenFifthLeaderboard)
        .method("SignInToGooglePlayServices", &LeaderboardsOpener::SignInToGooglePlayServices);
}

}  // namespace game

using game::LeaderboardsOpener;
SCHILDWACHT_COMPONENT(LeaderboardsOpener);
