/*
 * Looks up the room manager once on waking, then marks the fight as a boss fight and adds one
 * enemy; without a manager it logs an error and changes nothing.
 */
#include "game/level/BossRoomCompanion.h"

#include "engine/World.h"
#include "engine/platform/Log.h"
#include "game/rooms/CombatRaumManager.h"

namespace game {

void BossRoomCompanion::Awake() {
    auto* manager = engine::FindFirst<CombatRaumManager>();
    if (!manager) {
        engine::log::Error("BossRoomCompanion on '" + gameObject().Path() + "': no room manager in the scene");
        return;
    }
    manager->isBossFight = true;
    manager->EnemySpawned();
}

}  // namespace game

using game::BossRoomCompanion;
SCHILDWACHT_COMPONENT(BossRoomCompanion);
