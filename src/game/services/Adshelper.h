#pragma once
// Lets the controls of each newly loaded scene reach the run-wide advert manager: the death
// screen's revive control calls PlayAd.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "game/services/Admanager.h"

namespace game {

class Adshelper : public engine::Component {
public:
    engine::Ref<Admanager> admanager;

    // Shows the manager's advert, loaded or not; the service decides.
    void PlayAd();

    static void Reflect(engine::Type<Adshelper>& t);

private:
    void Start() override;
};

// Beyond the original game: a line under the revive control that tells the player why
// nothing happens while no advert is to be had ("no advert available"): none loaded, none on
// screen and none loading after a shown one. Empty otherwise. On an object with a Text.
class AdvertHint : public engine::Component {
public:
    std::string message = "no advert available";

    static void Reflect(engine::Type<AdvertHint>& t) { t.field("message", &AdvertHint::message); }

private:
    void Update() override;
};

}  // namespace game
