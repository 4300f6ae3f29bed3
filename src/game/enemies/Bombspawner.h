#pragma once
// Feeds a combat room with bomb bugs: one waiting bug at once, woken after inactiveTime, and
// from then on a new awake bug every spawnTime seconds (the difficulty's interval), until the
// room manager stops it. Every bug is counted into the room's bomb count. In a tutorial level
// only the first bug comes.
#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Reflection.h"

namespace game {

class CombatRaumManager;

class Bombspawner : public engine::Component {
public:
    float spawnTime = 0;  // the interval in use, taken from the difficulty every frame
    float simpleSpawnTime = 0;
    float normalSpawnTime = 0;
    float nighmareSpawnTime = 0;
    engine::Prefab bombEnemyPrefab;
    bool isSpawning = true;
    bool isTutorialLevel = false;
    engine::Ref<CombatRaumManager> combatRaumManager;
    float inactiveTime = 0;
    engine::Ref<engine::Transform> Player;
    engine::Ref<engine::GameObject> firstBomb;

    // A stopped spawner never starts again; its pending waits end with it.
    void StopSpawning();

    static void Reflect(engine::Type<Bombspawner>& t);

private:
    void Start() override;
    void Update() override;

    void SpawnFirstBomb();
    void ActivateFirstBomb();
    void SpawnNewBomb();
    // A new bug at the spawner, chasing Player when awake, counted into the room.
    engine::GameObject* CreateBug(bool awake);

    engine::Routine WaitForActivation();
    engine::Routine WaitForNewBomb();
};

}  // namespace game
