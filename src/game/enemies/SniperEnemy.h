#pragma once
// A walking enemy that patrols a loop of waypoints and, when the player is far away and in
// sight, aims a thin line at them, locks the direction and fires a hit-scan shot along it.
// Its health is the EnemyLives on the same object, which calls StartHit on every hit.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/render/LineRenderer.h"

namespace game {

class CombatRaumManager;

class SniperEnemy : public engine::Component {
public:
    engine::Ref<engine::GameObject> playerO;
    int groundLayer = 0;       // layer mask: the walls
    int allesAußerEenemy = 0;  // layer mask: what a shot can hit
    float snipingDistance = 0;
    bool isAiming = false;
    bool PlayerInSight = false;
    bool playerOutOfDistance = false;
    bool isMoving = false;
    bool isLocking = false;
    bool isChasing = false;
    float verfolgTime = 0;
    float lockTime = 0;
    engine::Ref<engine::LineRenderer> aimLine;
    engine::Ref<engine::LineRenderer> thickLine;
    float LaserFlashTime = 0;
    std::vector<engine::Ref<engine::Transform>> wayPoints;
    int currentWayPointIndex = 1;
    float sniperDamage = 0;
    float easySniperDamage = 0;
    float normalSniperDamage = 0;
    float nightmareSniperDamage = 0;
    engine::Ref<engine::Animator> animator;
    bool enemyActive = false;
    float inactiveTime = 0;
    float camZoomTime = 0;
    float hitAnimationDuration = 0;

    void StartHit();

    static void Reflect(engine::Type<SniperEnemy>& t);

private:
    void Awake() override;
    void Update() override;

    void StartAming();
    void StopAming();
    void DrawDünneLinie();
    void StartLock();
    // dir: the x and y of the unit vector (depth included) taken at the lock.
    void Shoot(engine::Vec2 endPoint, engine::Vec2 dir);
    void ResetSniperBools();
    void Rotate();
    void DamagePlayer_();
    void DestroyShield_();
    // The waypoint walked to (counted from 1).
    const engine::Transform& CurrentWayPoint() const;
    void GetNewWayPoint();
    void PlayerOutsightDistance();
    void StartSpawn();
    void StartAim();
    void StartWalk();
    void StartShoot();

    engine::Routine WaitForWalkTime();
    engine::Routine ActivateEnemy();
    engine::Routine StartSipingCountdown();
    engine::Routine StartLockTime(engine::Vec2 endPoint, engine::Vec2 dir);
    engine::Routine WaitForFlashTime();
    engine::Routine waitAfterHit();

    engine::Ref<engine::NavMeshAgent> myAgent;
    engine::Ref<engine::Transform> lastPlayerPos;
    engine::Ref<CombatRaumManager> combatRaumManager;
    bool isPlayingHitAnimation = false;
};

}  // namespace game
