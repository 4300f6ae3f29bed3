#include "game/boss/BossLives.h"

#include "engine/World.h"
#include "game/boss/BossEnemy.h"
#include "game/rooms/CombatRaumManager.h"
#include "game/services/AchievementsManager.h"

namespace game {
namespace {

// The health thresholds, both strict: at exactly 20 the first phase still runs alone.
constexpr float kSecondPhaseBelow = 20;
constexpr float kThirdPhaseBelow = 10;

}  // namespace

void BossLives::DamageBoss() {
    if (isDead) return;
    totalLives -= 1;
    CheckForNewPhase();
}

void BossLives::CheckForNewPhase() {
    // Tested on every hit: a flag already set is set again, which changes nothing.
    if (totalLives < kSecondPhaseBelow) BossO->StartSecondPhase();
    if (totalLives < kThirdPhaseBelow) BossO->StartThirdPhase();
    if (totalLives <= 0 && !isDead) Die();
}

void BossLives::Die() {
    isDead = true;
    // Each step on its own: a reference the scene left empty is logged, and the rest of the
    // death still happens, so the boss never stays on the field unkillable.
    engine::World& w = world();
    // It reports only for "nightmare" and only while the achievement is still valid.
    w.Guard(this, "the death: achievement", [&] {
        if (AchievementsManager* keeper = engine::FindFirst<AchievementsManager>()) keeper->SetGrubreaperAchievement();
    });
    w.Guard(this, "the death: end trigger", [&] { bossEndTrigger->SetActive(true); });
    w.Guard(this, "the death: room manager", [&] { combatManager->EnemyDied(); });
    w.Guard(this, "the death: health bar", [&] { bossHealthBar->SetActive(false); });
    w.Guard(this, "the death: removal", [&] { engine::Destroy(&BossO->gameObject()); });
}

void BossLives::Reflect(engine::Type<BossLives>& t) {
    t.field("BossO", &BossLives::BossO)
        .field("combatManager", &BossLives::combatManager)
        .field("bossEndTrigger", &BossLives::bossEndTrigger)
        .field("bossHealthBar", &BossLives::bossHealthBar)
        .field("totalLives", &BossLives::totalLives)
        .field("isDead", &BossLives::isDead);
    t.method("DamageBoss", &BossLives::DamageBoss).method("CheckForNewPhase", &BossLives::CheckForNewPhase);
}

}  // namespace game

using game::BossLives;
SCHILDWACHT_COMPONENT(BossLives);
