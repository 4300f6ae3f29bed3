#pragma once
// The boss of the last room. It stands still and fights in three phases that add up: volleys
// of four bullets through its four muzzles from its activation on; from the second phase two
// eyes that aim, lock and fire hit-scan shots together; from the third a stream of bomb bugs
// (BossBombs). BossLives switches the phases as its health falls; BossRotator turns it.
#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Reflection.h"
#include "engine/render/LineRenderer.h"

namespace game {

class BossBombs;
class BulletManager;
class LivesManager;

class BossEnemy : public engine::Component {
public:
    engine::Ref<engine::GameObject> Player;
    engine::Ref<BulletManager> bulletManager;  // handed to every volley bullet
    engine::Ref<LivesManager> livesManager;    // handed to every volley bullet
    float inactiveTime = 0;
    bool isFirstPhase = false;   // the volleys
    bool isSecondPhase = false;  // the eyes
    bool isThirdPhase = false;   // the bomb stream
    engine::Prefab bulletPrefab;
    float bulletSpeed = 0;  // the force of one physics step on each volley bullet
    engine::Ref<engine::Transform> SpawnPos1, SpawnPos2, SpawnPos3, SpawnPos4;
    float shootCooldown = 0;
    float sniperDamage = 0;
    int groundLayer = 0;       // layer mask: the walls
    int allesAußerEenemy = 0;  // layer mask: what an eye's shot can hit
    bool isAiming = false;
    bool PlayerInSight = false;
    bool isLocking = false;   // eye 1 is locked
    bool isLocking2 = false;  // eye 2 is locked
    bool isChasing = false;
    float verfolgTime = 0;
    float lockTime = 0;
    engine::Ref<engine::LineRenderer> aim1Line, thick1Line, aim2Line, thick2Line;
    float LaserFlashTime = 0;
    engine::Ref<engine::Transform> Auge1, Auge2;
    engine::Ref<BossBombs> bossBombs;

    void StartSecondPhase() { isSecondPhase = true; }
    void StartThirdPhase() { isThirdPhase = true; }

    static void Reflect(engine::Type<BossEnemy>& t);

private:
    void Awake() override;
    void Update() override;

    // --- volleys ---
    void ShootBullets();

    // --- the eyes: the sniper's cycle, for two eyes at once ---
    void EyeStep();
    void StartAming();
    void StopAming();
    void DrawDünneLinie();
    void Start1Lock();
    void Start2Lock();
    // dir: the x and y of the unit vector (depth included) taken at the lock.
    void Shoot1Sniper(engine::Vec2 endPoint, engine::Vec2 dir);
    void Shoot2Sniper(engine::Vec2 endPoint, engine::Vec2 dir);
    // What both shots do after the sound: the flash line, the ray and its effect, the flash wait.
    void EyeShot(const engine::Transform& eye, engine::LineRenderer& thick, engine::LineRenderer& aim,
                 engine::Vec2 endPoint, engine::Vec2 dir);
    void ResetSniperBools();
    void DamagePlayer_();
    void DestroyShield_();

    engine::Routine ActivateBoss();
    engine::Routine StartSipingCountdown();
    engine::Routine Start1LockTime(engine::Vec2 endPoint, engine::Vec2 dir);
    engine::Routine Start2LockTime(engine::Vec2 endPoint, engine::Vec2 dir);
    engine::Routine WaitForFlashTime();

    bool isActive = false;
    float currentCooldown = 0;
    engine::Ref<engine::Transform> lastPlayerPos;
};

}  // namespace game
