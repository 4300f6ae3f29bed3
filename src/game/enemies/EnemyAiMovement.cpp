#include "game/enemies/EnemyAiMovement.h"

#include <cmath>

#include "engine/World.h"
#include "engine/physics/Physics2D.h"
#include "game/enemies/EnemyLives.h"
#include "game/player/LivesManager.h"
#include "game/services/Audio_Manager.h"

namespace game {

// On waking rather than before the first frame: a projectile may hit a new bug in the physics
// step that comes before its first frame, and the blow-up needs the agent.
void EnemyAiMovement::Awake() {
    myAganet = GetComponent<engine::NavMeshAgent>();
    // The agent only carries the bug across the floor; Rotate keeps its head on the player.
    myAganet->updateRotation = false;
    myAganet->updateUpAxis = false;
    // The sprite may sit on a child, so the animations can scale it without touching the collider.
    spriteRenderer = gameObject().GetComponentInChildren<engine::SpriteRenderer>();
    StartSpawn();
}

void EnemyAiMovement::Update() {
    if (!enemyActive) return;
    myAganet->SetDestination(Player->position());
    // One query serves both tests: nothing in between moves the bug or the player.
    const bool playerNear = PlayerWithin(playerCheckRadius);
    if (playerNear && !isExploding) {
        isExploding = true;
        livesM->DamageEnemy(50);  // enough for an ordinary bug; a sturdier one survives it
    }
    if (!playerNear && myAganet->isStopped) spriteRenderer->color = engine::Color::White();
    Rotate();
}

bool EnemyAiMovement::PlayerWithin(float radius) const {
    return engine::Physics2D::OverlapCircle(transform().position(), radius, playerLayer) != nullptr;
}

void EnemyAiMovement::Rotate() {
    const engine::Vec2 bug = transform().position(), player = Player->position();
    transform().SetRotation(std::atan2(player.x - bug.x, bug.y - player.y) * engine::kRad2Deg);
}

void EnemyAiMovement::StartEnemySelfBlowUp() {
    myAganet->Stop();
    // A dead bug hit again starts another pair; the flags keep the boom and the blast single.
    StartRoutine(WaitForPlayer());
    StartRoutine(destroyBug());
    StartBoom();
}

void EnemyAiMovement::GiveBombDieDamage() { livesM->DamageEnemy(50); }

void EnemyAiMovement::StartHit() { animator->Play("Spider_Hit"); }

void EnemyAiMovement::setEnemyActiveState(bool newState) { enemyActive = newState; }

void EnemyAiMovement::StartSpawn() { animator->Play("Spider_Spawn"); }

void EnemyAiMovement::StartWalk() { animator->Play("Spider_Walk"); }

void EnemyAiMovement::StartBoom() {
    if (isBooming) return;
    isBooming = true;
    animator->Play("Spider_Boom");
}

void EnemyAiMovement::TakeDamage() {
    if (tookDamage) return;
    tookDamage = true;
    // Straight to the player's health: the shield is no cover against the blast.
    LivesManager* lives = Player->gameObject().GetComponent<LivesManager>();
    if (!lives) throw std::runtime_error("the player object '" + Player->gameObject().Path() + "' has no LivesManager");
    lives->ChangePlayerLives(-bombEenemyDamage);
}

engine::Routine EnemyAiMovement::WaitAnimationTime() {
    co_await engine::Wait(1);
    StartWalk();
}

engine::Routine EnemyAiMovement::WaitForPlayer() {
    co_await engine::Wait(playerDamageTime);
    PlaySound("BombExplosion");
    if (PlayerWithin(explosionRadius)) TakeDamage();
}

engine::Routine EnemyAiMovement::destroyBug() {
    co_await engine::Wait(destroyWaitTime);
    engine::Destroy(&gameObject());
}

engine::Routine EnemyAiMovement::waitAfterHit() {
    co_await engine::Wait(hitAnimationDuration);
    StartWalk();
}

void EnemyAiMovement::Reflect(engine::Type<EnemyAiMovement>& t) {
    t.field("myAganet", &EnemyAiMovement::myAganet)
        .field("Player", &EnemyAiMovement::Player)
        .field("playerLayer", &EnemyAiMovement::playerLayer)
        .field("playerCheckRadius", &EnemyAiMovement::playerCheckRadius)
        .field("explosionRadius", &EnemyAiMovement::explosionRadius)
        .field("destroyWaitTime", &EnemyAiMovement::destroyWaitTime)
        .field("playerDamageTime", &EnemyAiMovement::playerDamageTime)
        .field("bombEenemyDamage", &EnemyAiMovement::bombEenemyDamage)
        .field("spriteRenderer", &EnemyAiMovement::spriteRenderer)
        .field("animator", &EnemyAiMovement::animator)
        .field("livesM", &EnemyAiMovement::livesM)
        .field("isBooming", &EnemyAiMovement::isBooming)
        .field("tookDamage", &EnemyAiMovement::tookDamage)
        .field("enemyActive", &EnemyAiMovement::enemyActive)
        .field("isExploding", &EnemyAiMovement::isExploding)
        .field("hitAnimationDuration", &EnemyAiMovement::hitAnimationDuration);
    t.method("StartEnemySelfBlowUp", &EnemyAiMovement::StartEnemySelfBlowUp)
        .method("GiveBombDieDamage", &EnemyAiMovement::GiveBombDieDamage)
        .method("StartHit", &EnemyAiMovement::StartHit)
        .method("setEnemyActiveState", &EnemyAiMovement::setEnemyActiveState)
        .method("StartSpawn", &EnemyAiMovement::StartSpawn)
        .method("StartBoom", &EnemyAiMovement::StartBoom)
        .method("WaitAnimationTime", &EnemyAiMovement::StartWaitAnimationTime)
        .method("waitAfterHit", &EnemyAiMovement::StartWaitAfterHit);
}

}  // namespace game

using game::EnemyAiMovement;
SCHILDWACHT_COMPONENT(EnemyAiMovement);
