#include "game/enemies/Bombspawner.h"

#include <stdexcept>

#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/rooms/CombatRaumManager.h"
#include "game/shared/Difficulty.h"

namespace game {

void Bombspawner::Start() {
    combatRaumManager = engine::FindFirst<CombatRaumManager>();
    isSpawning = true;
    SpawnFirstBomb();
    StartRoutine(WaitForActivation());  // in a tutorial level too: its one bug still wakes
}

void Bombspawner::Update() {
    // Read every frame, so a changed difficulty applies from the next wait on.
    SelectByDifficulty(engine::PlayerPrefs::GetInt(kDifficultyKey), spawnTime, simpleSpawnTime, normalSpawnTime,
                       nighmareSpawnTime);
}

engine::GameObject* Bombspawner::CreateBug(bool awake) {
    engine::GameObject* bug = engine::Instantiate(bombEnemyPrefab, transform().position());
    EnemyAiMovement* ai = bug->GetComponent<EnemyAiMovement>();
    if (!ai) throw std::runtime_error("the bomb template '" + bombEnemyPrefab.name + "' has no EnemyAiMovement");
    ai->Player = Player;
    ai->enemyActive = awake;
    combatRaumManager->BombSpawned();
    return bug;
}

void Bombspawner::SpawnFirstBomb() {
    firstBomb = CreateBug(false);  // it waits where it stands until inactiveTime is over
    if (isTutorialLevel) StopSpawning();
}

void Bombspawner::ActivateFirstBomb() {
    // The player may have shot the waiting bug already: then there is nobody to wake, and the
    // chain starts all the same.
    if (engine::GameObject* bug = firstBomb.get()) {
        if (EnemyAiMovement* ai = bug->GetComponent<EnemyAiMovement>()) ai->enemyActive = true;
    }
    StartRoutine(WaitForNewBomb());
}

void Bombspawner::SpawnNewBomb() {
    CreateBug(true);
    StartRoutine(WaitForNewBomb());  // each bug schedules the next
}

void Bombspawner::StopSpawning() {
    isSpawning = false;
    StopAllRoutines();
}

engine::Routine Bombspawner::WaitForActivation() {
    co_await engine::Wait(inactiveTime);
    ActivateFirstBomb();
}

engine::Routine Bombspawner::WaitForNewBomb() {
    co_await engine::Wait(spawnTime);
    if (isSpawning) SpawnNewBomb();
}

void Bombspawner::Reflect(engine::Type<Bombspawner>& t) {
    t.field("spawnTime", &Bombspawner::spawnTime)
        .field("simpleSpawnTime", &Bombspawner::simpleSpawnTime)
        .field("normalSpawnTime", &Bombspawner::normalSpawnTime)
        .field("nighmareSpawnTime", &Bombspawner::nighmareSpawnTime)
        .field("bombEnemyPrefab", &Bombspawner::bombEnemyPrefab)
        .field("isSpawning", &Bombspawner::isSpawning)
        .field("isTutorialLevel", &Bombspawner::isTutorialLevel)
        .field("combatRaumManager", &Bombspawner::combatRaumManager)
        .field("inactiveTime", &Bombspawner::inactiveTime)
        .field("Player", &Bombspawner::Player)
        .field("firstBomb", &Bombspawner::firstBomb);
    t.method("StopSpawning", &Bombspawner::StopSpawning);
}

}  // namespace game

using game::Bombspawner;
SCHILDWACHT_COMPONENT(Bombspawner);
