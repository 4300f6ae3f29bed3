#include "game/rooms/DoorTrigger.h"

#include "game/rooms/CombatRaumManager.h"
#include "game/shared/Layers.h"

namespace game {

void DoorTrigger::OnTriggerEnter(const engine::Collision& other) {
    // The shield sits ahead of the character, so it often arrives first; enemies and their
    // bullets must never open or start a room.
    if (other.layer != layers::Player && other.layer != layers::Shield) return;
    if (isOpen) {
        combatDoor->OpenDoor();
        return;
    }
    combatDoor->CloseDoor();
    combatRaumManager->EnteredCombatRoom(RaumIndex);
    // Once only: walking back and forth over the line must not restart the room.
    gameObject().SetActive(false);
}

void DoorTrigger::Reflect(engine::Type<DoorTrigger>& t) {
    t.field("isOpen", &DoorTrigger::isOpen)
        .field("combatDoor", &DoorTrigger::combatDoor)
        .field("combatRaumManager", &DoorTrigger::combatRaumManager)
        .field("RaumIndex", &DoorTrigger::RaumIndex);
}

}  // namespace game

using game::DoorTrigger;
SCHILDWACHT_COMPONENT(DoorTrigger);
