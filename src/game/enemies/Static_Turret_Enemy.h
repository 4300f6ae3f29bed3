#pragma once
// A stationary enemy: after its start-up it fires a pair of bullets, one out of each muzzle,
// every shootCooldown seconds, wherever the player is. Its health is an EnemyLives two levels
// below its top object, which calls StartHit on every hit.
#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Reflection.h"
#include "engine/render/Animator.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"

namespace game {

class CombatRaumManager;

class Static_Turret_Enemy : public engine::Component {
public:
    float shootCooldown = 0;
    float currentCooldown = 0;
    engine::Prefab bulletPrefab;
    engine::Ref<engine::Transform> SpawnPos1;
    engine::Ref<engine::Transform> SpawnPos2;
    float bulletSpeed = 0;
    engine::Ref<BulletManager> bulletManager;
    engine::Ref<LivesManager> livesManager;
    engine::Ref<engine::Animator> animator;
    bool enemyActive = false;
    float inactiveTime = 0;
    float hitAnimationDuration = 0;

    void StartHit();

    static void Reflect(engine::Type<Static_Turret_Enemy>& t);

private:
    void Awake() override;
    void Update() override;

    void Shoot();
    void StartSpawn();
    void StartShootAnim();
    engine::Routine WaitAnimationTime();
    engine::Routine ActivateEnemy();
    engine::Routine waitAfterHit();

    engine::Ref<CombatRaumManager> combatRaumManager;
};

}  // namespace game
