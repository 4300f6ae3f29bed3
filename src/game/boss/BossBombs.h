#pragma once
// The boss's stream of bomb bugs in the last phase of the fight. Unlike a room's Bombspawner it
// waits for the boss to start it, has no waiting first bug, creates its bugs at its own spawn
// point, and its chain looks neither at isSpawning nor at the room manager's stop of spawners:
// once started it runs for as long as the component lives.
#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Reflection.h"

namespace game {

class CombatRaumManager;

class BossBombs : public engine::Component {
public:
    engine::Ref<CombatRaumManager> combatRaumManager;
    float spawnTime = 0;  // the interval in use, taken from the difficulty every frame
    float simpleSpawnTime = 0;
    float normalSpawnTime = 0;
    float nighmareSpawnTime = 0;
    engine::Prefab bombEnemyPrefab;
    bool isSpawning = false;  // set by the boss when it starts the chain
    engine::Ref<engine::Transform> Player;
    engine::Ref<engine::Transform> bombSpawnPos;

    // One awake bug now, and the next one spawnTime seconds later, and so on.
    void SpawnNewBomb();

    static void Reflect(engine::Type<BossBombs>& t);

private:
    void Update() override;
    // Nothing calls it: the chain is meant to end only with the component.
    void StopSpawning();

    engine::Routine WaitForNewBomb();
};

}  // namespace game
