#include "game/enemies/SniperEnemy.h"

#include "engine/World.h"

namespace game {

void SniperEnemy::Reflect(engine::Type<SniperEnemy>& t) {
    t.field("playerO", &SniperEnemy::playerO)
        .field("groundLayer", &SniperEnemy::groundLayer)
        .field("allesAußerEenemy", &SniperEnemy::allesAußerEenemy)
        .field("snipingDistance", &SniperEnemy::snipingDistance)
        .field("isAiming", &SniperEnemy::isAiming)
        .field("PlayerInSight", &SniperEnemy::PlayerInSight)
        .field("playerOutOfDistance", &SniperEnemy::playerOutOfDistance)
        .field("isMoving", &SniperEnemy::isMoving)
        .field("isLocking", &SniperEnemy::isLocking)
        .field("isChasing", &SniperEnemy::isChasing)
        .field("verfolgTime", &SniperEnemy::verfolgTime)
        .field("lockTime", &SniperEnemy::lockTime)
        .field("aimLine", &SniperEnemy::aimLine)
        .field("thickLine", &SniperEnemy::thickLine)
        .field("LaserFlashTime", &SniperEnemy::LaserFlashTime)
        .field("wayPoints", &SniperEnemy::wayPoints)
        .field("currentWayPointIndex", &SniperEnemy::currentWayPointIndex)
        .field("sniperDamage", &SniperEnemy::sniperDamage)
        .field("easySniperDamage", &SniperEnemy::easySniperDamage)
        .field("normalSniperDamage", &SniperEnemy::normalSniperDamage)
        .field("nightmareSniperDamage", &SniperEnemy::nightmareSniperDamage)
        .field("animator", &SniperEnemy::animator)
        .field("enemyActive", &SniperEnemy::enemyActive)
        .field("inactiveTime", &SniperEnemy::inactiveTime)
        .field("camZoomTime", &SniperEnemy::camZoomTime)
        .field("hitAnimationDuration", &SniperEnemy::hitAnimationDuration)
        .method("StartHit", &SniperEnemy::StartHit);
}

void SniperEnemy::Start() {}
void SniperEnemy::Update() {}
void SniperEnemy::StartHit() {}
void SniperEnemy::StartAming() {}
void SniperEnemy::StopAming() {}
void SniperEnemy::DrawDünneLinie() {}
void SniperEnemy::StartLock() {}
void SniperEnemy::Shoot(engine::Vec2, engine::Vec2) {}
void SniperEnemy::ResetSniperBools() {}
void SniperEnemy::Rotate() {}
void SniperEnemy::DamagePlayer_() {}
void SniperEnemy::DestroyShield_() {}
void SniperEnemy::GetNewWayPoint() {}
void SniperEnemy::PlayerOutsightDistance() {}
void SniperEnemy::StartSpawn() {}
void SniperEnemy::StartAim() {}
void SniperEnemy::StartWalk() {}
void SniperEnemy::StartShoot() {}
void SniperEnemy::PlayState(const char*) {}
engine::Routine SniperEnemy::WaitForWalkTime() { co_return; }
engine::Routine SniperEnemy::ActivateEnemy() { co_return; }
engine::Routine SniperEnemy::StartSipingCountdown() { co_return; }
engine::Routine SniperEnemy::StartLockTime(engine::Vec2, engine::Vec2) { co_return; }
engine::Routine SniperEnemy::WaitForFlashTime() { co_return; }
engine::Routine SniperEnemy::waitAfterHit() { co_return; }

}  // namespace game

using game::SniperEnemy;
SCHILDWACHT_COMPONENT(SniperEnemy);
