#pragma once
// Creates the health pickups that dead turrets and snipers leave behind. One spawner serves the
// whole run; copies in later scenes remove themselves.
#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Reflection.h"

namespace game {

class PickupSpawner : public engine::Component {
public:
    engine::Prefab pickupPrefab;
    static inline engine::Ref<PickupSpawner> instance;

    void SpawnPickup(engine::Vec2 spawnPos);

    static void Reflect(engine::Type<PickupSpawner>& t) {
        t.field("pickupPrefab", &PickupSpawner::pickupPrefab).method("SpawnPickup", &PickupSpawner::SpawnPickup);
    }

private:
    void Awake() override;
};

}  // namespace game
