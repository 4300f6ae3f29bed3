/*
 * Registers the door reference and both door calls by name; the calls themselves sit inline in the
 * class.
 */
#include "game/rooms/CombatDoor.h"

namespace game {

void CombatDoor::Reflect(engine::Type<CombatDoor>& t) {
    t.field("doorOpeningScript", &CombatDoor::doorOpeningScript);
    t.method("OpenDoor", &CombatDoor::OpenDoor).method("CloseDoor", &CombatDoor::CloseDoor);
}

}  // namespace game

using game::CombatDoor;
SCHILDWACHT_COMPONENT(CombatDoor);
