#include "game/boss/BossEnemy.h"

#include <stdexcept>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "game/boss/BossBombs.h"
#include "game/enemies/turretBullet.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/HitScan.h"

namespace game {

// --- waking and the frame ------------------------------------------------------------------

void BossEnemy::Awake() {
    isFirstPhase = true;
    StartRoutine(ActivateBoss());
}

engine::Routine BossEnemy::ActivateBoss() {
    co_await engine::Wait(inactiveTime);
    isActive = true;
}

void BossEnemy::Update() {
    // Phase flags set while it still waits (early hits) take effect from here on.
    if (!isActive) return;
    if (isFirstPhase) {
        // Tested before it is lowered: the count starts at 0, so the first volley comes on the
        // second active frame, and a cooldown of 0 fires every second frame.
        if (currentCooldown < 0) {
            ShootBullets();
            currentCooldown = shootCooldown;
        } else {
            currentCooldown -= engine::Time::deltaTime;
        }
    }
    if (isSecondPhase) EyeStep();
    if (isThirdPhase && !bossBombs->isSpawning) {
        // Should the flag ever be cleared, this starts a second chain beside the first.
        bossBombs->isSpawning = true;
        bossBombs->SpawnNewBomb();
    }
}

// --- volleys -------------------------------------------------------------------------------

void BossEnemy::ShootBullets() {
    const engine::Transform* muzzles[4] = {&*SpawnPos1, &*SpawnPos2, &*SpawnPos3, &*SpawnPos4};
    engine::GameObject* bullets[4];
    for (int i = 0; i < 4; ++i) bullets[i] = engine::Instantiate(bulletPrefab, muzzles[i]->position());
    for (engine::GameObject* b : bullets) {
        turretBullet* bullet = b->GetComponent<turretBullet>();
        if (!bullet) throw std::runtime_error("the boss's bullet template '" + bulletPrefab.name + "' has no turretBullet");
        bullet->bulletManager = bulletManager.get();
        bullet->livesManager = livesManager.get();
    }
    const engine::Vec2 centre = transform().position();
    for (int i = 0; i < 4; ++i) {
        // Straight out from the centre through the muzzle.
        const engine::Vec2 dir = (muzzles[i]->position() - centre).Normalized();
        engine::Rigidbody2D* body = bullets[i]->GetComponent<engine::Rigidbody2D>();
        if (!body) throw std::runtime_error("the boss's bullet template '" + bulletPrefab.name + "' has no Rigidbody2D");
        // One step's force, not an impulse: the speed is bulletSpeed × step ÷ mass.
        body->AddForce(dir * bulletSpeed, engine::ForceMode::Force);
    }
}

// --- the eyes ------------------------------------------------------------------------------
// The sniper's aim, lock and shot, with these differences: no distance rule; the line of
// sight is tested from the boss's centre while the rays start at the eyes; both eyes aim,
// lock and fire together, and aiming or a reset on lost sight waits for both to be unlocked;
// the reset stops no routine; no error when an aiming ray meets no wall; one damage value.

void BossEnemy::EyeStep() {
    if (engine::Physics2D::Linecast(transform().position(), Player->transform().position(), groundLayer)) {
        PlayerInSight = false;
        // The lines go, but a countdown already running still ends in both locks.
        if (isChasing && !isLocking && !isLocking2) ResetSniperBools();
    } else {
        PlayerInSight = true;
        if (!isLocking && !isLocking2) StartAming();
    }
}

void BossEnemy::StartAming() {
    aim1Line->enabled = true;
    aim2Line->enabled = true;
    isAiming = true;
    lastPlayerPos = &Player->transform();
    DrawDünneLinie();
    if (!isChasing) StartRoutine(StartSipingCountdown());
}

void BossEnemy::StopAming() {
    aim1Line->enabled = false;
    aim2Line->enabled = false;
    isAiming = false;
}

void BossEnemy::DrawDünneLinie() {
    const hitscan::AimRay ray1 = hitscan::ThroughTarget(*Auge1, *lastPlayerPos, groundLayer);
    aim1Line->SetPosition(0, Auge1->position());
    aim1Line->SetPosition(1, ray1.end());  // the origin when no wall was met, and nothing logged
    const hitscan::AimRay ray2 = hitscan::ThroughTarget(*Auge2, *lastPlayerPos, groundLayer);
    aim2Line->SetPosition(0, Auge2->position());
    aim2Line->SetPosition(1, ray2.end());
}

engine::Routine BossEnemy::StartSipingCountdown() {
    isChasing = true;
    co_await engine::Wait(verfolgTime);
    isAiming = false;
    // Both in the same step, eye 1 first: their lock waits end in the same frame.
    Start1Lock();
    Start2Lock();
}

// An eye already locked by an earlier countdown only has its thin line moved to the new end.
void BossEnemy::Start1Lock() {
    isAiming = false;
    const hitscan::AimRay ray = hitscan::ThroughTarget(*Auge1, Player->transform(), groundLayer);
    lastPlayerPos = &Player->transform();
    aim1Line->SetPosition(1, ray.end());
    if (!isLocking) StartRoutine(Start1LockTime(ray.end(), ray.dir));
    isLocking = true;
}

void BossEnemy::Start2Lock() {
    isAiming = false;
    const hitscan::AimRay ray = hitscan::ThroughTarget(*Auge2, Player->transform(), groundLayer);
    lastPlayerPos = &Player->transform();
    aim2Line->SetPosition(1, ray.end());
    if (!isLocking2) StartRoutine(Start2LockTime(ray.end(), ray.dir));
    isLocking2 = true;
}

engine::Routine BossEnemy::Start1LockTime(engine::Vec2 endPoint, engine::Vec2 dir) {
    co_await engine::Wait(lockTime);
    Shoot1Sniper(endPoint, dir);
}

engine::Routine BossEnemy::Start2LockTime(engine::Vec2 endPoint, engine::Vec2 dir) {
    co_await engine::Wait(lockTime);
    Shoot2Sniper(endPoint, dir);
}

void BossEnemy::Shoot1Sniper(engine::Vec2 endPoint, engine::Vec2 dir) {
    PlaySound("SniperShot");
    EyeShot(*Auge1, *thick1Line, *aim1Line, endPoint, dir);
}

void BossEnemy::Shoot2Sniper(engine::Vec2 endPoint, engine::Vec2 dir) {
    PlaySound("SniperShot");
    engine::log::Info("Shoot_");  // eye 2 only
    EyeShot(*Auge2, *thick2Line, *aim2Line, endPoint, dir);
}

void BossEnemy::EyeShot(const engine::Transform& eye, engine::LineRenderer& thick, engine::LineRenderer& aim,
                        engine::Vec2 endPoint, engine::Vec2 dir) {
    thick.enabled = true;
    aim.enabled = false;
    const engine::Vec2 from = eye.position();
    thick.SetPosition(0, from);
    thick.SetPosition(1, endPoint);
    // From where the eye is now (the boss has turned since), along the direction of the lock.
    switch (hitscan::Shoot(from, dir, allesAußerEenemy)) {
        case hitscan::ShotHit::Player: DamagePlayer_(); break;
        case hitscan::ShotHit::Shield: DestroyShield_(); break;
        case hitscan::ShotHit::Wall:
        case hitscan::ShotHit::Unexpected:  // already in the log
        case hitscan::ShotHit::Nothing: break;
    }
    // Each shot has its own flash wait: the first to end resets both eyes, the second again.
    StartRoutine(WaitForFlashTime());
}

engine::Routine BossEnemy::WaitForFlashTime() {
    co_await engine::Wait(LaserFlashTime);
    ResetSniperBools();
}

void BossEnemy::ResetSniperBools() {
    // Unlike the sniper's reset this stops no routine: a countdown started before still locks.
    aim1Line->enabled = false;
    aim2Line->enabled = false;
    thick1Line->enabled = false;
    thick2Line->enabled = false;
    isAiming = false;
    isChasing = false;
    isLocking = false;
    isLocking2 = false;
}

void BossEnemy::DamagePlayer_() { hitscan::DamagePlayer(*Player, sniperDamage); }

void BossEnemy::DestroyShield_() { hitscan::BreakShield(*Player); }

void BossEnemy::Reflect(engine::Type<BossEnemy>& t) {
    t.field("Player", &BossEnemy::Player)
        .field("bulletManager", &BossEnemy::bulletManager)
        .field("livesManager", &BossEnemy::livesManager)
        .field("inactiveTime", &BossEnemy::inactiveTime)
        .field("isActive", &BossEnemy::isActive)
        .field("isFirstPhase", &BossEnemy::isFirstPhase)
        .field("isSecondPhase", &BossEnemy::isSecondPhase)
        .field("isThirdPhase", &BossEnemy::isThirdPhase)
        .field("bulletPrefab", &BossEnemy::bulletPrefab)
        .field("bulletSpeed", &BossEnemy::bulletSpeed)
        .field("SpawnPos1", &BossEnemy::SpawnPos1)
        .field("SpawnPos2", &BossEnemy::SpawnPos2)
        .field("SpawnPos3", &BossEnemy::SpawnPos3)
        .field("SpawnPos4", &BossEnemy::SpawnPos4)
        .field("shootCooldown", &BossEnemy::shootCooldown)
        .field("currentCooldown", &BossEnemy::currentCooldown)
        .field("sniperDamage", &BossEnemy::sniperDamage)
        .field("groundLayer", &BossEnemy::groundLayer)
        .field("allesAußerEenemy", &BossEnemy::allesAußerEenemy)
        .field("isAiming", &BossEnemy::isAiming)
        .field("PlayerInSight", &BossEnemy::PlayerInSight)
        .field("isLocking", &BossEnemy::isLocking)
        .field("isLocking2", &BossEnemy::isLocking2)
        .field("isChasing", &BossEnemy::isChasing)
        .field("verfolgTime", &BossEnemy::verfolgTime)
        .field("lockTime", &BossEnemy::lockTime)
        .field("aim1Line", &BossEnemy::aim1Line)
        .field("thick1Line", &BossEnemy::thick1Line)
        .field("aim2Line", &BossEnemy::aim2Line)
        .field("thick2Line", &BossEnemy::thick2Line)
        .field("LaserFlashTime", &BossEnemy::LaserFlashTime)
        .field("lastPlayerPos", &BossEnemy::lastPlayerPos)
        .field("Auge1", &BossEnemy::Auge1)
        .field("Auge2", &BossEnemy::Auge2)
        .field("bossBombs", &BossEnemy::bossBombs);
    t.method("StartSecondPhase", &BossEnemy::StartSecondPhase)
        .method("StartThirdPhase", &BossEnemy::StartThirdPhase)
        .method("StopAming", &BossEnemy::StopAming)
        .method("DamagePlayer_", &BossEnemy::DamagePlayer_);
}

}  // namespace game

using game::BossEnemy;
SCHILDWACHT_COMPONENT(BossEnemy);
