/*
 * Finds an advert manager once at start and forwards play requests to it, while the hint reads the
 * shared instance every frame, so its line follows the advert's state.
 */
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
    const Admanager* manager = Admanager::instance.get();
    // A missing manager counts as no advert: the message shows then too.
    text->text = manager && manager->AdvertAvailable() ? "" : message;
}

}  // namespace game

using game::Adshelper;
using game::AdvertHint;
SCHILDWACHT_COMPONENT(Adshelper);
SCHILDWACHT_COMPONENT(AdvertHint);
