#pragma once
// The boss's health.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class BossLives : public engine::Component {
public:
    float totalLives = 30;

    static void Reflect(engine::Type<BossLives>& t) { t.field("totalLives", &BossLives::totalLives); }
};

}  // namespace game
