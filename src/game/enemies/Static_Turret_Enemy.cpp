#include "game/enemies/Static_Turret_Enemy.h"

#include "engine/World.h"

namespace game {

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
        .field("hitAnimationDuration", &Static_Turret_Enemy::hitAnimationDuration)
        .method("StartHit", &Static_Turret_Enemy::StartHit)
        .method("StartSpawn", &Static_Turret_Enemy::StartSpawn);
}

void Static_Turret_Enemy::Start() {}
void Static_Turret_Enemy::Update() {}
void Static_Turret_Enemy::StartHit() {}
void Static_Turret_Enemy::Shoot() {}
void Static_Turret_Enemy::StartSpawn() {}
void Static_Turret_Enemy::StartShootAnim() {}
engine::Routine Static_Turret_Enemy::WaitAnimationTime() { co_return; }
engine::Routine Static_Turret_Enemy::ActivateEnemy() { co_return; }
engine::Routine Static_Turret_Enemy::waitAfterHit() { co_return; }

}  // namespace game

using game::Static_Turret_Enemy;
SCHILDWACHT_COMPONENT(Static_Turret_Enemy);
