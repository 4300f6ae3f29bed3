#pragma once
// Turns its object steadily about the screen axis, so muzzles mounted on it sweep around.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class Turret_Rotator : public engine::Component {
public:
    float speedRotate = 0;  // degrees per second, counter-clockwise when positive

    static void Reflect(engine::Type<Turret_Rotator>& t) { t.field("speedRotate", &Turret_Rotator::speedRotate); }

private:
    void Update() override;
};

}  // namespace game
