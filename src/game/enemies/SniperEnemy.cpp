/*
 * Runs a sniper through a cycle: patrol, aim, lock, shoot, flash and back to patrol. Update
 * watches distance and sight and starts or stops the aiming, while chained routines carry the
 * timed part: StartSipingCountdown leads to StartLock, StartLockTime to Shoot, and
 * WaitForFlashTime to ResetSniperBools, which clears the way for the next round. The flags
 * isAiming, isChasing and isLocking tell Update which stage is running, so they have to change
 * together with the routines. Hits cut across this through isPlayingHitAnimation, which holds back
 * the aim, walk and shoot animations but not the shot.
 */
#include "game/enemies/SniperEnemy.h"

#include <stdexcept>
#include <string>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/rooms/CombatRaumManager.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Difficulty.h"
#include "game/shared/HitScan.h"

namespace game {
namespace {

// Compared with a squared distance, so the reach is about 0.77 units. An offset of (0.5, 0.5)
// gives 0.5 and counts as reached; a depth gap of 0.4 adds 0.16 and makes 0.66, which does not.
constexpr float kWayPointReachedSqr = 0.6f;

}  // namespace

void SniperEnemy::Awake() {
    myAgent = GetComponent<engine::NavMeshAgent>();
    // The agent only carries the sniper over the ground; the sniper turns itself to the player.
    myAgent->updateRotation = false;
    myAgent->updateUpAxis = false;
    isMoving = true;
    StartSpawn();
    StartRoutine(WaitForWalkTime());
    combatRaumManager = engine::FindFirst<CombatRaumManager>();
    // Reports the sniper to the room; EnemyLives sends the matching EnemyDied when its health runs
    // out.
    if (combatRaumManager) combatRaumManager->EnemySpawned();
    else engine::log::Error("sniper '" + gameObject().Path() + "' woke in a scene without a CombatRaumManager");
    StartRoutine(ActivateEnemy());
    SelectByDifficulty(engine::PlayerPrefs::GetInt(kDifficultyKey), sniperDamage, easySniperDamage,
                       normalSniperDamage, nightmareSniperDamage);
}

void SniperEnemy::Update() {
    if (!enemyActive) return;
    const engine::Vec2 self = transform().position();
    const engine::Vec2 player = playerO->transform().position();

    if (isMoving) myAgent->SetDestination(CurrentWayPoint().position());

    playerOutOfDistance = engine::Vec2::Distance(self, player) > snipingDistance;

    if (engine::Physics2D::Linecast(self, player, groundLayer)) {
        PlayerInSight = false;
        // A wall cancels a countdown; once locked, the shot goes ahead into the wall.
        if (isChasing && !isLocking) ResetSniperBools();
    } else {
        PlayerInSight = true;
    }

    // Aiming needs both distance and a clear line. With only one of them the aim stops; with
    // neither, a near player behind a wall, there is nothing to do because the wall branch above
    // has already cancelled a countdown. A player who comes close in plain sight ends the aim but
    // not the countdown, so the lock and the shot still follow.
    if (playerOutOfDistance && PlayerInSight) {
        if (!isLocking) StartAming();
    } else if (playerOutOfDistance || PlayerInSight) {
        if (isAiming) StopAming();
    }

    const engine::Transform& target = CurrentWayPoint();
    const float dz = hitscan::DepthOf(target) - hitscan::DepthOf(transform());
    if ((target.position() - transform().position()).SqrLength() + dz * dz < kWayPointReachedSqr) GetNewWayPoint();

    Rotate();
}

const engine::Transform& SniperEnemy::CurrentWayPoint() const {
    // Indices run from 1 to the size of the list. An empty list fails this test for any index, so
    // a sniper without waypoints throws in its first active Update.
    if (currentWayPointIndex < 1 || currentWayPointIndex > static_cast<int>(wayPoints.size()))
        throw std::runtime_error("sniper '" + gameObject().Path() + "': waypoint " + std::to_string(currentWayPointIndex) +
                                 " of " + std::to_string(wayPoints.size()));
    return *wayPoints[static_cast<size_t>(currentWayPointIndex - 1)];
}

// Called again each frame while the conditions hold, which is what makes the thin line follow the
// player. isChasing keeps these repeats from starting a second countdown.
void SniperEnemy::StartAming() {
    StartAim();
    aimLine->enabled = true;
    isAiming = true;
    myAgent->Stop();
    isMoving = false;
    lastPlayerPos = &playerO->transform();
    DrawDünneLinie();
    if (!isChasing) StartRoutine(StartSipingCountdown());
}

void SniperEnemy::StopAming() {
    aimLine->enabled = false;
    isAiming = false;
    myAgent->Resume();
    isMoving = true;
    StartWalk();
}

void SniperEnemy::DrawDünneLinie() {
    const hitscan::AimRay ray = hitscan::ThroughTarget(transform(), *lastPlayerPos, groundLayer);
    aimLine->SetPosition(0, transform().position());
    aimLine->SetPosition(1, ray.end());  // the origin when no wall was met
    if (!ray.wall) engine::log::Error(" CANNOT HIT WALL");
}

// Freezes the shot: end point and direction are handed by value to StartLockTime, so a player who
// moves during lockTime can step out of the line. With isAiming cleared and isLocking set, Update
// neither aims again nor calls StopAming until the reset.
void SniperEnemy::StartLock() {
    isAiming = false;
    const hitscan::AimRay ray = hitscan::ThroughTarget(transform(), playerO->transform(), groundLayer);
    const engine::Vec2 end = ray.end();  // the origin when no wall was met
    lastPlayerPos = &playerO->transform();
    // Nothing redraws the thin line from here on: it stays on the locked line.
    aimLine->SetPosition(1, end);
    if (!isLocking) StartRoutine(StartLockTime(end, ray.dir));
    isLocking = true;
}

// The hit is tested once, at this instant; the thick line then stays for LaserFlashTime as a
// picture only and hurts nobody who walks into it. It is drawn to the end point taken at the lock.
void SniperEnemy::Shoot(engine::Vec2 endPoint, engine::Vec2 dir) {
    StartShoot();
    PlaySound("SniperShot");
    engine::log::Info("Shoot");
    thickLine->enabled = true;
    aimLine->enabled = false;
    const engine::Vec2 from = transform().position();
    thickLine->SetPosition(0, from);
    thickLine->SetPosition(1, endPoint);
    // From where the sniper stands now, along the direction taken at the lock.
    switch (hitscan::Shoot(from, dir, allesAußerEenemy)) {
        case hitscan::ShotHit::Player: DamagePlayer_(); break;
        case hitscan::ShotHit::Shield: DestroyShield_(); break;
        case hitscan::ShotHit::Wall:
        case hitscan::ShotHit::Unexpected:  // already in the log
        case hitscan::ShotHit::Nothing: break;
    }
    StartRoutine(WaitForFlashTime());
}

// Called when a wall cuts the countdown short and after the flash. Stopping the routines is what
// drops a pending countdown; otherwise StartLock would still run after the flags were cleared.
void SniperEnemy::ResetSniperBools() {
    StopAllRoutines();
    // The hit wait ends with the others; without this the flag would hold the animation for good.
    isPlayingHitAnimation = false;
    // Has to follow the clearing of the hit flag, which would hold back the StartWalk inside.
    StopAming();
    thickLine->enabled = false;
    aimLine->enabled = false;
    isChasing = false;
    isAiming = false;
    isMoving = true;
    isLocking = false;
    myAgent->Resume();
}

void SniperEnemy::Rotate() { hitscan::FacePlayer(transform(), playerO->transform().position()); }

void SniperEnemy::DamagePlayer_() { hitscan::DamagePlayer(*playerO, sniperDamage); }

void SniperEnemy::DestroyShield_() { hitscan::BreakShield(*playerO); }

void SniperEnemy::GetNewWayPoint() {
    // With three waypoints the index goes 1, 2, 3 and back to 1.
    if (currentWayPointIndex < static_cast<int>(wayPoints.size())) ++currentWayPointIndex;
    else currentWayPointIndex = 1;
}

// Holds only until the next active Update, which works the flag out anew.
void SniperEnemy::PlayerOutsightDistance() { playerOutOfDistance = true; }

void SniperEnemy::StartSpawn() { animator->Play("Spawn"); }

void SniperEnemy::StartAim() {
    if (!isPlayingHitAnimation) animator->Play("Aim");
}

void SniperEnemy::StartWalk() {
    if (!isPlayingHitAnimation) animator->Play("Walk");
}

void SniperEnemy::StartShoot() {
    if (!isPlayingHitAnimation) animator->Play("Shoot");
}

// Touches the animation only; a running countdown or lock goes on underneath.
void SniperEnemy::StartHit() {
    isPlayingHitAnimation = true;
    animator->Play("Hit");
    StartRoutine(waitAfterHit());
}

engine::Routine SniperEnemy::WaitForWalkTime() {
    co_await engine::Wait(camZoomTime);
    StartWalk();
}

engine::Routine SniperEnemy::ActivateEnemy() {
    co_await engine::Wait(inactiveTime);
    enemyActive = true;
}

engine::Routine SniperEnemy::StartSipingCountdown() {
    // Set before the wait, so the StartAming calls of the following frames see a countdown
    // running.
    isChasing = true;
    co_await engine::Wait(verfolgTime);
    isAiming = false;
    StartLock();
}

// With verfolgTime 2 and lockTime 0.5 the shot falls about 2.5 seconds after the aim began.
engine::Routine SniperEnemy::StartLockTime(engine::Vec2 endPoint, engine::Vec2 dir) {
    co_await engine::Wait(lockTime);
    Shoot(endPoint, dir);
}

engine::Routine SniperEnemy::WaitForFlashTime() {
    co_await engine::Wait(LaserFlashTime);
    ResetSniperBools();
}

engine::Routine SniperEnemy::waitAfterHit() {
    co_await engine::Wait(hitAnimationDuration);
    // Cleared first, or StartWalk would do nothing.
    isPlayingHitAnimation = false;
    StartWalk();
}

void SniperEnemy::Reflect(engine::Type<SniperEnemy>& t) {
    t.field("myAgent", &SniperEnemy::myAgent)
        .field("playerO", &SniperEnemy::playerO)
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
        .field("lastPlayerPos", &SniperEnemy::lastPlayerPos)
        .field("sniperDamage", &SniperEnemy::sniperDamage)
        .field("easySniperDamage", &SniperEnemy::easySniperDamage)
        .field("normalSniperDamage", &SniperEnemy::normalSniperDamage)
        .field("nightmareSniperDamage", &SniperEnemy::nightmareSniperDamage)
        .field("animator", &SniperEnemy::animator)
        .field("combatRaumManager", &SniperEnemy::combatRaumManager)
        .field("enemyActive", &SniperEnemy::enemyActive)
        .field("inactiveTime", &SniperEnemy::inactiveTime)
        .field("camZoomTime", &SniperEnemy::camZoomTime)
        .field("hitAnimationDuration", &SniperEnemy::hitAnimationDuration)
        .field("isPlayingHitAnimation", &SniperEnemy::isPlayingHitAnimation);
    t.method("StartHit", &SniperEnemy::StartHit)
        .method("StartSpawn", &SniperEnemy::StartSpawn)
        .method("StartAim", &SniperEnemy::StartAim)
        .method("StartWalk", &SniperEnemy::StartWalk)
        .method("StartShoot", &SniperEnemy::StartShoot)
        .method("GetNewWayPoint", &SniperEnemy::GetNewWayPoint)
        .method("PlayerOutsightDistance", &SniperEnemy::PlayerOutsightDistance)
        .method("DamagePlayer_", &SniperEnemy::DamagePlayer_);
}

}  // namespace game

using game::SniperEnemy;
SCHILDWACHT_COMPONENT(SniperEnemy);
