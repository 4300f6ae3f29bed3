/*
 * Fires two bullets at a fixed rhythm once the turret has become active. Awake fills the cooldown
 * and starts two independent waits, one for the blinking animation and one for enemyActive, and
 * Update counts the cooldown down only after the latter. Shoot creates both bullets, hands them
 * the managers and pushes them off; from then on each bullet acts by itself. Being hit changes
 * only the animation, so the firing goes on unbroken.
 */
#include "game/enemies/Static_Turret_Enemy.h"

#include <stdexcept>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "game/enemies/turretBullet.h"
#include "game/rooms/CombatRaumManager.h"

namespace game {

void Static_Turret_Enemy::Awake() {
    // Starts full, so the first pair comes one cooldown after activation: with inactiveTime 2 and
    // shootCooldown 1, a little over 3 seconds after waking.
    currentCooldown = shootCooldown;
    animator->Play("Turret_Spawn");
    combatRaumManager = engine::FindFirst<CombatRaumManager>();
    if (combatRaumManager) combatRaumManager->EnemySpawned();
    else engine::log::Error("turret '" + gameObject().Path() + "' woke in a scene without a CombatRaumManager");
    StartRoutine(WaitAnimationTime());
    StartRoutine(ActivateEnemy());
}

void Static_Turret_Enemy::Update() {
    if (!enemyActive) return;
    // Tested before it is lowered: a countdown of exactly zero waits one more frame.
    if (currentCooldown < 0) {
        Shoot();
        // Set back to the full value, without carrying over the overshoot. With shootCooldown 1
        // and frames of 0.25 s, five frames bring it to -0.25 and the sixth fires, so pairs come
        // every 1.5 s.
        currentCooldown = shootCooldown;
    } else {
        currentCooldown -= engine::Time::deltaTime;
    }
}

void Static_Turret_Enemy::Shoot() {
    const engine::Transform* muzzles[2] = {&*SpawnPos1, &*SpawnPos2};
    engine::GameObject* bullets[2];
    for (int i = 0; i < 2; ++i) bullets[i] = engine::Instantiate(bulletPrefab, muzzles[i]->position());
    for (engine::GameObject* b : bullets) {
        turretBullet* bullet = b->GetComponent<turretBullet>();
        if (!bullet) throw std::runtime_error("the turret's bullet template '" + bulletPrefab.name + "' has no turretBullet");
        // Done before the push, so a bullet that strikes a shield already has its bulletManager;
        // turretBullet uses it without a test.
        bullet->bulletManager = bulletManager.get();
        bullet->livesManager = livesManager.get();
    }
    // A centre at (2, 3) and a muzzle at (2, 5) give the direction (0, 1); muzzles that turn
    // around the centre turn the shots with them.
    const engine::Vec2 centre = transform().position();
    for (int i = 0; i < 2; ++i) {
        // Outwards from the centre through the muzzle; a muzzle on the centre gives no push.
        const engine::Vec2 dir = (muzzles[i]->position() - centre).Normalized();
        engine::Rigidbody2D* body = bullets[i]->GetComponent<engine::Rigidbody2D>();
        if (!body) throw std::runtime_error("the turret's bullet template '" + bulletPrefab.name + "' has no Rigidbody2D");
        // One step's force, not a velocity: the speed depends on the bullet's mass.
        body->AddForce(dir * bulletSpeed, engine::ForceMode::Force);
    }
}

void Static_Turret_Enemy::StartHit() {
    // Each hit of a burst shows the hit from its start, not only the first.
    animator->Restart("Turret_Hit");
    StartRoutine(waitAfterHit());
}

// Awake plays the same state directly; this one is registered by name in Reflect.
void Static_Turret_Enemy::StartSpawn() { animator->Play("Turret_Spawn"); }

void Static_Turret_Enemy::StartShootAnim() { animator->Play("Turret_Blink"); }

engine::Routine Static_Turret_Enemy::WaitAnimationTime() {
    co_await engine::Wait(0.1f);
    StartShootAnim();
}

engine::Routine Static_Turret_Enemy::ActivateEnemy() {
    co_await engine::Wait(inactiveTime);
    enemyActive = true;
}

engine::Routine Static_Turret_Enemy::waitAfterHit() {
    co_await engine::Wait(hitAnimationDuration);
    StartShootAnim();
}

void Static_Turret_Enemy::Reflect(engine::Type<Static_Turret_Enemy>& t) {
    t.field("shootCooldown", &Static_Turret_Enemy::shootCooldown)
        .field("currentCooldown", &Static_Turret_Enemy::currentCooldown)
        .field("bulletPrefab", &Static_Turret_Enemy::bulletPrefab)
        .field("SpawnPos1", &Static_Turret_Enemy::SpawnPos1)
        .field("SpawnPos2", &Static_Turret_Enemy::SpawnPos2)
        .field("bulletSpeed", &Static_Turret_Enemy::bulletSpeed)
        .field("bulletManager", &Static_Turret_Enemy::bulletManager)
        .field("livesManager", &Static_Turret_Enemy::livesManager)
        .field("animator", &Static_Turret_Enemy::animator)
        .field("enemyActive", &Static_Turret_Enemy::enemyActive)
        .field("inactiveTime", &Static_Turret_Enemy::inactiveTime)
        .field("combatRaumManager", &Static_Turret_Enemy::combatRaumManager)
        .field("hitAnimationDuration", &Static_Turret_Enemy::hitAnimationDuration);
    t.method("StartHit", &Static_Turret_Enemy::StartHit)
        .method("StartSpawn", &Static_Turret_Enemy::StartSpawn)
        .method("StartShootAnim", &Static_Turret_Enemy::StartShootAnim);
}

}  // namespace game

using game::Static_Turret_Enemy;
SCHILDWACHT_COMPONENT(Static_Turret_Enemy);
