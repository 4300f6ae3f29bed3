#include "game/player/LivesManager.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/flow/DiedMenu.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Difficulty.h"
#include "game/shared/Layers.h"

namespace game {

void LivesManager::Start() { currentLives = startLives; }

void LivesManager::Update() {
    // The rate of the previous frame: the difficulty is read after the regeneration.
    ChangePlayerLives(engine::Time::deltaTime * healthRegenerationAmount);
    const int difficulty = engine::PlayerPrefs::GetInt(kDifficultyKey);
    SelectByDifficulty(difficulty, healthRegenerationAmount, simplehealthRegenerationAmount,
                       normalhealthRegenerationAmount, nightmarehealthRegenerationAmount);
    SelectByDifficulty(difficulty, damageFromTurretBullet, simpledamageFromTurretBullet, normaldamageFromTurretBullet,
                       nightmaredamageFromTurretBullet);
}

void LivesManager::ChangePlayerLives(float changeAmount) {
    if (changeAmount < 0 && !selfdemage) PlaySound("PlayerDamage");
    currentLives = std::min(startLives, currentLives + changeAmount);
    livesCounter->text = currentLives == 100.0f ? fmt::format("{:.0f}", currentLives) : fmt::format("{:.1f}", currentLives);
    if (currentLives <= 0) {
        if (DiedMenu* died = engine::FindFirst<DiedMenu>()) died->DiedPanel->SetActive(true);
    }
}

void LivesManager::OnCollisionEnter(const engine::Collision& other) {
    if (other.layer != layers::EnemyBullet) return;
    engine::Destroy(other.gameObject);
    ChangePlayerLives(-damageFromTurretBullet);
}

void LivesManager::Revive_Player() {
    currentLives = startLives;
    if (DiedMenu* died = engine::FindFirst<DiedMenu>()) died->DiedPanel->SetActive(false);
    engine::Time::timeScale = 1;
}

void LivesManager::PlayerToFullLives() { currentLives = startLives; }

void LivesManager::Reflect(engine::Type<LivesManager>& t) {
    t.field("healthRegenerationAmount", &LivesManager::healthRegenerationAmount)
        .field("simplehealthRegenerationAmount", &LivesManager::simplehealthRegenerationAmount)
        .field("normalhealthRegenerationAmount", &LivesManager::normalhealthRegenerationAmount)
        .field("nightmarehealthRegenerationAmount", &LivesManager::nightmarehealthRegenerationAmount)
        .field("simpledamageFromTurretBullet", &LivesManager::simpledamageFromTurretBullet)
        .field("normaldamageFromTurretBullet", &LivesManager::normaldamageFromTurretBullet)
        .field("nightmaredamageFromTurretBullet", &LivesManager::nightmaredamageFromTurretBullet)
        .field("livesCounter", &LivesManager::livesCounter)
        .field("startLives", &LivesManager::startLives)
        .field("currentLives", &LivesManager::currentLives)
        .field("damageFromTurretBullet", &LivesManager::damageFromTurretBullet)
        .field("selfdemage", &LivesManager::selfdemage);
    t.method("ChangePlayerLives", &LivesManager::ChangePlayerLives)
        .method("Revive_Player", &LivesManager::Revive_Player)
        .method("PlayerToFullLives", &LivesManager::PlayerToFullLives);
}

}  // namespace game

using game::LivesManager;
SCHILDWACHT_COMPONENT(LivesManager);
