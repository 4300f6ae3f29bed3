#pragma once
// Runs the fight of the room the player is in. Entering a room takes the player's control,
// shows the whole room, wakes its enemies and hands control back; the enemies count
// themselves in and out, and the death that leaves nothing alive stops the bomb spawners,
// shows the room's door sliding open and hands control back again.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Routine.h"
#include "engine/ui/Joystick.h"
#include "game/player/Player_Movement.h"
#include "game/rooms/CinemachieneSwitcher.h"
#include "game/rooms/DoorOpening.h"

namespace game {

class CombatRaumManager : public engine::Component {
public:
    engine::Ref<Player_Movement> playerMovement;
    bool isBossFight = false;
    engine::Ref<engine::GameObject> BossHealthbar;
    int currentRoomIndex = 0;  // set by the scene or on entry
    engine::Ref<engine::ui::Joystick> player_Joystick;
    std::vector<engine::Ref<engine::GameObject>> DoorOpenTriggers;  // room 1 first
    std::vector<engine::Ref<DoorOpening>> doorOpeningScripts;       // room 1 first
    engine::Ref<engine::GameObject> PlayerUI;
    std::vector<engine::Ref<engine::GameObject>> EnemiesRoom1;
    std::vector<engine::Ref<engine::GameObject>> EnemiesRoom2;
    std::vector<engine::Ref<engine::GameObject>> EnemiesRoom3;
    int enemyCounter = 0;  // live counted turrets and snipers
    int bombCounter = 0;   // live bomb bugs
    engine::Ref<CinemachieneSwitcher> camManager;
    int camZoomTime = 0;         // whole seconds a zoom camera is shown before the next step
    int enemySpawnWaitTime = 0;  // whole seconds of the second wait of both sequences
    float waitTimeAfterEnemyDeath = 0;

    // Counters, called by the enemies as they wake and die.
    void EnemySpawned();
    void BombSpawned();
    void EnemyDied();
    void BombDied();

    // From a room's entry trigger.
    void EnteredCombatRoom(int newRoomIndex);
    // The room is cleared (also used by the first level's shield unlock to open its door).
    void AllEnemiesDead();
    void SpawnEnemies(int RoomIndex);

    static void Reflect(engine::Type<CombatRaumManager>& t);

private:
    engine::Routine CameraZoomingAfterEnteringRoom();
    engine::Routine WaitForCameraZoomINAfterCleared();
    engine::Routine CameraZoomingAfterEnemiesCleared();
    // Whether currentRoomIndex names a room of DoorOpenTriggers and doorOpeningScripts; if not,
    // one error line naming this manager and the index.
    bool ClearedRoomKnown() const;

    void PauseGame();
    void ResumeGame();
    void StopBombSpawners();
};

}  // namespace game
