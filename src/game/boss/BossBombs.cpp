/*
 * Spawns bomb bugs in an endless chain. SpawnNewBomb creates a bug, sets it on the player and
 * starts WaitForNewBomb, which waits spawnTime and calls SpawnNewBomb again. Update keeps
 * refreshing spawnTime from the stored difficulty.
 */
#include "game/boss/BossBombs.h"

#include <stdexcept>

#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/rooms/CombatRaumManager.h"
#include "game/shared/Difficulty.h"

namespace game {

void BossBombs::Update() {
    SelectByDifficulty(engine::PlayerPrefs::GetInt(kDifficultyKey), spawnTime, simpleSpawnTime, normalSpawnTime,
                       nighmareSpawnTime);
}

// Each outside call starts a chain of its own, so two calls give two bugs per interval.
void BossBombs::SpawnNewBomb() {
    engine::log::Info("1");
    engine::GameObject* bug = engine::Instantiate(bombEnemyPrefab, bombSpawnPos->position());
    EnemyAiMovement* ai = bug->GetComponent<EnemyAiMovement>();
    // Throwing here also ends the chain, since the next wait hasn't been started yet.
    if (!ai) throw std::runtime_error("the bomb template '" + bombEnemyPrefab.name + "' has no EnemyAiMovement");
    ai->Player = Player;
    ai->enemyActive = true;  // no waiting: it runs at the player at once
    combatRaumManager->BombSpawned();
    StartRoutine(WaitForNewBomb());  // logs "dadadadad" before its wait
    engine::log::Info("2");
}

void BossBombs::StopSpawning() {
    isSpawning = false;
    StopAllRoutines();
}

engine::Routine BossBombs::WaitForNewBomb() {
    engine::log::Info("dadadadad");
    // Each routine covers one wait: it starts its successor through SpawnNewBomb and then
    // finishes, so calls don't nest deeper over time.
    co_await engine::Wait(spawnTime);
    // No look at isSpawning: the chain goes on whatever the flag says.
    SpawnNewBomb();
    engine::log::Info("3");
}

void BossBombs::Reflect(engine::Type<BossBombs>& t) {
    t.field("combatRaumManager", &BossBombs::combatRaumManager)
        .field("spawnTime", &BossBombs::spawnTime)
        .field("simpleSpawnTime", &BossBombs::simpleSpawnTime)
        .field("normalSpawnTime", &BossBombs::normalSpawnTime)
        .field("nighmareSpawnTime", &BossBombs::nighmareSpawnTime)
        .field("bombEnemyPrefab", &BossBombs::bombEnemyPrefab)
        .field("isSpawning", &BossBombs::isSpawning)
        .field("Player", &BossBombs::Player)
        .field("bombSpawnPos", &BossBombs::bombSpawnPos);
    // Registered so that the method can be called by name.
    t.method("SpawnNewBomb", &BossBombs::SpawnNewBomb);
}

}  // namespace game

using game::BossBombs;
SCHILDWACHT_COMPONENT(BossBombs);
