#include "game/rooms/CombatRaumManager.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/World.h"
#include "engine/platform/Log.h"
#include "game/enemies/Bombspawner.h"
#include "game/services/Audio_Manager.h"

namespace game {

// --- counters ---------------------------------------------------------------------------
// Both death reports agree: the report that leaves both counts at exactly zero clears the
// room. An enemy that dies uncounted drives a count below zero, and then nothing clears.

void CombatRaumManager::EnemySpawned() { ++enemyCounter; }

void CombatRaumManager::BombSpawned() { ++bombCounter; }

void CombatRaumManager::EnemyDied() {
    --enemyCounter;
    if (enemyCounter == 0 && bombCounter == 0) AllEnemiesDead();
    // With no turret or sniper left the spawners stop, so the bugs still alive can be
    // finished off and the last of them clears the room.
    if (enemyCounter <= 0) StopBombSpawners();
}

void CombatRaumManager::BombDied() {
    --bombCounter;
    if (enemyCounter == 0 && bombCounter == 0) AllEnemiesDead();
}

// --- room flow --------------------------------------------------------------------------

void CombatRaumManager::EnteredCombatRoom(int newRoomIndex) {
    currentRoomIndex = newRoomIndex;
    StartRoutine(CameraZoomingAfterEnteringRoom());
}

void CombatRaumManager::AllEnemiesDead() {
    StopBombSpawners();
    StartRoutine(WaitForCameraZoomINAfterCleared());
}

void CombatRaumManager::SpawnEnemies(int RoomIndex) {
    const std::vector<engine::Ref<engine::GameObject>>* room = nullptr;
    switch (RoomIndex) {
        case 1: room = &EnemiesRoom1; break;
        case 2: room = &EnemiesRoom2; break;
        case 3: room = &EnemiesRoom3; break;
        default: return;
    }
    for (const auto& enemy : *room) enemy->SetActive(true);
}

engine::Routine CombatRaumManager::CameraZoomingAfterEnteringRoom() {
    PauseGame();
    PlaySound("EnemySpawnSound");
    camManager->ZoomToCam(false, currentRoomIndex);
    PlayerUI->SetActive(false);
    co_await engine::Wait(static_cast<float>(camZoomTime));
    // Woken while the full view is on screen, so the player sees them appear.
    SpawnEnemies(currentRoomIndex);
    co_await engine::Wait(static_cast<float>(enemySpawnWaitTime));
    if (isBossFight) BossHealthbar->SetActive(true);
    camManager->SwitchToMainCan();
    ResumeGame();
    PlayerUI->SetActive(true);
}

engine::Routine CombatRaumManager::WaitForCameraZoomINAfterCleared() {
    co_await engine::Wait(waitTimeAfterEnemyDeath);
    StartRoutine(CameraZoomingAfterEnemiesCleared());
}

engine::Routine CombatRaumManager::CameraZoomingAfterEnemiesCleared() {
    PlaySound("RoomFinished");
    // A room the lists do not hold has no door to show or open: rather than pause the player
    // for a sequence that cannot finish, the player keeps control.
    if (!ClearedRoomKnown()) co_return;
    PauseGame();
    DoorOpenTriggers[static_cast<size_t>(currentRoomIndex) - 1]->SetActive(true);
    camManager->ZoomToCam(true, currentRoomIndex);
    PlayerUI->SetActive(false);
    co_await engine::Wait(static_cast<float>(camZoomTime));
    // The door camera is already on it, so the slide is seen from its start. The index may
    // have been changed meanwhile; control comes back either way.
    if (ClearedRoomKnown()) doorOpeningScripts[static_cast<size_t>(currentRoomIndex) - 1]->ChangeDoorState(true);
    co_await engine::Wait(static_cast<float>(enemySpawnWaitTime));
    camManager->SwitchToMainCan();
    ResumeGame();
    PlayerUI->SetActive(true);
}

bool CombatRaumManager::ClearedRoomKnown() const {
    // Compared unsigned after the sign test, so no index can overflow on the way.
    const size_t rooms = std::min(DoorOpenTriggers.size(), doorOpeningScripts.size());
    const bool inLists = currentRoomIndex >= 1 && static_cast<size_t>(currentRoomIndex) <= rooms;
    if (inLists) {
        const size_t i = static_cast<size_t>(currentRoomIndex) - 1;
        if (DoorOpenTriggers[i] && doorOpeningScripts[i]) return true;
    }
    engine::log::Error(fmt::format(
        "CombatRaumManager on '{}': the cleared room's currentRoomIndex {} {}; no door opens", gameObject().Path(),
        currentRoomIndex,
        inLists ? "has an empty entry in DoorOpenTriggers or doorOpeningScripts"
                : fmt::format("is outside the room lists (1..{})", rooms)));
    return false;
}

// --- the player -------------------------------------------------------------------------
// Only the player stops; game time runs on and active enemies keep acting.

void CombatRaumManager::PauseGame() {
    playerMovement->movement = {};
    playerMovement->HasPlayerControl = false;
    playerMovement->rb->SetVelocity({});
    player_Joystick->SetZero();
}

void CombatRaumManager::ResumeGame() {
    playerMovement->movement = {};
    playerMovement->HasPlayerControl = true;
    playerMovement->rb->SetVelocity({});
    // As if the finger had lifted: one still resting on the stick must touch it again, so
    // the character does not run off on a stale deflection.
    player_Joystick->Release();
}

void CombatRaumManager::StopBombSpawners() {
    // Only active ones: spawners of rooms not yet entered are still asleep and must start
    // normally later.
    for (Bombspawner* spawner : engine::FindAll<Bombspawner>()) {
        spawner->isSpawning = false;
        spawner->StopAllRoutines();
    }
}

void CombatRaumManager::Reflect(engine::Type<CombatRaumManager>& t) {
    t.field("playerMovement", &CombatRaumManager::playerMovement)
        .field("isBossFight", &CombatRaumManager::isBossFight)
        .field("BossHealthbar", &CombatRaumManager::BossHealthbar)
        .field("currentRoomIndex", &CombatRaumManager::currentRoomIndex)
        .field("player_Joystick", &CombatRaumManager::player_Joystick)
        .field("DoorOpenTriggers", &CombatRaumManager::DoorOpenTriggers)
        .field("doorOpeningScripts", &CombatRaumManager::doorOpeningScripts)
        .field("PlayerUI", &CombatRaumManager::PlayerUI)
        .field("EnemiesRoom1", &CombatRaumManager::EnemiesRoom1)
        .field("EnemiesRoom2", &CombatRaumManager::EnemiesRoom2)
        .field("EnemiesRoom3", &CombatRaumManager::EnemiesRoom3)
        .field("enemyCounter", &CombatRaumManager::enemyCounter)
        .field("bombCounter", &CombatRaumManager::bombCounter)
        .field("camManager", &CombatRaumManager::camManager)
        .field("camZoomTime", &CombatRaumManager::camZoomTime)
        .field("enemySpawnWaitTime", &CombatRaumManager::enemySpawnWaitTime)
        .field("waitTimeAfterEnemyDeath", &CombatRaumManager::waitTimeAfterEnemyDeath);
    t.method("EnemySpawned", &CombatRaumManager::EnemySpawned)
        .method("BombSpawned", &CombatRaumManager::BombSpawned)
        .method("EnemyDied", &CombatRaumManager::EnemyDied)
        .method("BombDied", &CombatRaumManager::BombDied)
        .method("EnteredCombatRoom", &CombatRaumManager::EnteredCombatRoom)
        .method("AllEnemiesDead", &CombatRaumManager::AllEnemiesDead)
        .method("SpawnEnemies", &CombatRaumManager::SpawnEnemies);
}

}  // namespace game

using game::CombatRaumManager;
SCHILDWACHT_COMPONENT(CombatRaumManager);
