/*
 * Keeps one instance across scene loads and signs in from Start, after Awake has activated the
 * games service. The answer comes through a callback that records it in
 * isConnetedToGooglePlayServices; until then the flag keeps its earlier value, false at first.
 */
#include "game/services/GoogleManager_.h"

#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/Services.h"

namespace game {

void GoogleManager_::Awake() {
    TestSingelton();
    // A copy does this too before it goes at the end of the frame; the service takes it twice.
    engine::platform::GamesService& games = engine::platform::Games();
    games.SetDebugLogging(true);
    games.Activate();
    world().DontDestroyOnLoad(&gameObject());
}

// The early return leaves only this function: Awake goes on with the service set-up even for a
// copy.
void GoogleManager_::TestSingelton() {
    if (Instance) {
        engine::Destroy(&gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

void GoogleManager_::Start() {
    Instance = this;
    SignInToGooglePlayServices();
}

void GoogleManager_::SignInToGooglePlayServices() {
    engine::Ref<GoogleManager_> self = this;  // the answer may come after this object is gone
    engine::platform::Games().Authenticate(engine::platform::SignInInteractivity::CanPromptAlways,
                                           [self](engine::platform::SignInStatus status) {
                                               // Resolved only when the answer arrives: a captured
                                               // raw pointer could dangle by then, while this
                                               // reference reads as null and the answer is dropped.
                                               GoogleManager_* m = self.get();
                                               if (!m) return;
                                               if (status == engine::platform::SignInStatus::Success) {
                                                   m->isConnetedToGooglePlayServices = true;
                                                   engine::log::Info("Now connected to goolge play");
                                               } else {
                                                   // Every status but success clears the flag, so a
                                                   // failed repeat sign-in also undoes an earlier
                                                   // success.
                                                   m->isConnetedToGooglePlayServices = false;
                                               }
                                           });
}

void GoogleManager_::Reflect(engine::Type<GoogleManager_>& t) {
    t.field("isConnetedToGooglePlayServices", &GoogleManager_::isConnetedToGooglePlayServices)
        .method("SignInToGooglePlayServices", &GoogleManager_::SignInToGooglePlayServices);
}

}  // namespace game

using game::GoogleManager_;
SCHILDWACHT_COMPONENT(GoogleManager_);
