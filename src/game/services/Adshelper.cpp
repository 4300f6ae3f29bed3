#include "game/services/Adshelper.h"

#include "engine/World.h"
#include "engine/ui/Text.h"

namespace game {

void Adshelper::Start() { admanager = engine::FindFirst<Admanager>(); }

void Adshelper::PlayAd() { admanager->ShowRewardedAD(); }

void Adshelper::Reflect(engine::Type<Adshelper>& t) {
    t.field("admanager", &Adshelper::admanager).method("PlayAd", &Adshelper::PlayAd);
}

void AdvertHint::Update() {
    auto* text = GetComponent<engine::ui::Text>();
    if (!text) return;
    // Quiet while an advert is loaded or on screen, and while the next one loads after a shown
    // one closed; a load retried after a failure still has none to offer.
    using State = engine::platform::RewardedAd::State;
    const Admanager* manager = Admanager::instance.get();
    const engine::platform::RewardedAd* ad = manager ? manager->rewarded.get() : nullptr;
    const State state = ad ? ad->state() : State::FailedToLoad;
    const bool coming = state == State::Loaded || state == State::Showing ||
                        ((state == State::Loading || state == State::Created) && !manager->LoadFailing());
    text->text = coming ? "" : message;
}

}  // namespace game

using game::Adshelper;
using game::AdvertHint;
SCHILDWACHT_COMPONENT(Adshelper);
SCHILDWACHT_COMPONENT(AdvertHint);
