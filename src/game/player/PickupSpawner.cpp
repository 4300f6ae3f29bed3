#include "game/player/PickupSpawner.h"

#include "engine/World.h"

namespace game {

void PickupSpawner::Awake() {
    if (instance) {
        engine::Destroy(&gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

void PickupSpawner::SpawnPickup(engine::Vec2 spawnPos) {
    // Into the current scene, not under the surviving spawner.
    engine::Instantiate(pickupPrefab, spawnPos);
}

}  // namespace game

using game::PickupSpawner;
SCHILDWACHT_COMPONENT(PickupSpawner);
