#pragma once
// The bomb bug: chases the player over the navigation mesh, hurts itself when it gets close
// and, once its health is gone, stops, flashes, blasts whoever is still near and removes
// itself. It never ends itself directly: all damage goes through its EnemyLives, which calls
// StartEnemySelfBlowUp back at zero health.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

class EnemyLives;

class EnemyAiMovement : public engine::Component {
public:
    engine::Ref<engine::Transform> Player;  // chase and blast target, handed over by the spawner
    int playerLayer = 0;                     // layer mask of what counts as the player
    float playerCheckRadius = 0;
    float explosionRadius = 0;
    float destroyWaitTime = 0;
    float playerDamageTime = 0;
    float bombEenemyDamage = 0;
    engine::Ref<engine::Animator> animator;
    engine::Ref<EnemyLives> livesM;
    bool enemyActive = true;
    float hitAnimationDuration = 0;

    void StartEnemySelfBlowUp();
    void GiveBombDieDamage();
    void StartHit();
    void setEnemyActiveState(bool newState);

    static void Reflect(engine::Type<EnemyAiMovement>& t);

private:
    void Awake() override;
    void Update() override;

    bool PlayerWithin(float radius) const;
    void StartSpawn();
    void StartWalk();
    void StartBoom();
    void TakeDamage();
    void Rotate();

    engine::Routine WaitAnimationTime();
    engine::Routine WaitForPlayer();
    engine::Routine destroyBug();
    engine::Routine waitAfterHit();
    // The animation clips call the two walk-again waits by name.
    void StartWaitAnimationTime() { StartRoutine(WaitAnimationTime()); }
    void StartWaitAfterHit() { StartRoutine(waitAfterHit()); }

    engine::Ref<engine::NavMeshAgent> myAganet;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    bool isBooming = false;
    bool tookDamage = false;
    bool isExploding = false;
};

}  // namespace game
