#include "game/enemies/Turret_Rotator.h"

#include <cmath>

#include "engine/Time.h"
#include "engine/World.h"

namespace game {

void Turret_Rotator::Update() {
    // Kept within one turn so the angle keeps its precision over a long fight.
    transform().SetLocalRotation(std::fmod(transform().localRotation() + speedRotate * engine::Time::deltaTime, 360.0f));
}

}  // namespace game

using game::Turret_Rotator;
SCHILDWACHT_COMPONENT(Turret_Rotator);
