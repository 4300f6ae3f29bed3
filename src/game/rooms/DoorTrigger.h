#pragma once
// A trigger area that acts on a door when the player (or the shield it carries in front)
// walks in. An entry trigger inside a combat room shuts the door behind the player, starts the
// room's fight and then switches itself off for good; a door-open trigger opens its door and
// stays, so it works again on every later visit.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "game/rooms/CombatDoor.h"

namespace game {

class CombatRaumManager;

class DoorTrigger : public engine::Component {
public:
    bool isOpen = false;  // false: entry trigger; true: door-open trigger
    engine::Ref<CombatDoor> combatDoor;
    engine::Ref<CombatRaumManager> combatRaumManager;
    int RaumIndex = 0;  // the room reported on entry

    static void Reflect(engine::Type<DoorTrigger>& t);

private:
    void OnTriggerEnter(const engine::Collision& other) override;
};

}  // namespace game
