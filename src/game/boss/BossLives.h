#pragma once
// The boss's health, counted in hits of the player's projectile.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class BossLives : public engine::Component {
public:
    float totalLives = 30;

    // One hit, whatever the projectile's damage.
    void DamageBoss();

    static void Reflect(engine::Type<BossLives>& t) {
        t.field("totalLives", &BossLives::totalLives);
        t.method("DamageBoss", &BossLives::DamageBoss);
    }
};

}  // namespace game
