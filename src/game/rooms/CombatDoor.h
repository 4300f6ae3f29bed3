#pragma once
// The link a room trigger holds to its door.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "game/rooms/DoorOpening.h"

namespace game {

class CombatDoor : public engine::Component {
public:
    engine::Ref<DoorOpening> doorOpeningScript;

    void OpenDoor() { doorOpeningScript->ChangeDoorState(true); }
    void CloseDoor() { doorOpeningScript->ChangeDoorState(false); }

    static void Reflect(engine::Type<CombatDoor>& t);
};

}  // namespace game
