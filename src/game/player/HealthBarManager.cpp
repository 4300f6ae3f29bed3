/*
 * Recomputes the health fraction each frame and writes it as the sprite's horizontal scale.
 * isBossHealthBar chooses the source, and only the boss's bar writes a text.
 */
#include "game/player/HealthBarManager.h"

#include <fmt/format.h>

namespace game {

void HealthBarManager::Update() {
    if (isBossHealthBar) {
        // maxLives has to match the boss's full health for the bar to start at full length: 250 of
        // 400 gives 0.625.
        BarLength = bossLives->totalLives / maxLives;
        const float percent = bossLives->totalLives * 100 / maxLives;
        // Only an exact 100 loses its decimal; 62.5 stays "62.5", and no percent sign is added.
        BosHealthText->text = percent == 100.0f ? fmt::format("{:.0f}", percent) : fmt::format("{:.1f}", percent);
    } else {
        BarLength = livesManager->currentLives / maxLives;
    }
    // Not clamped: negative health gives a negative scale.
    healthBarSprite->transform().SetLocalScale({BarLength, 1});
}

void HealthBarManager::Reflect(engine::Type<HealthBarManager>& t) {
    t.field("livesManager", &HealthBarManager::livesManager)
        .field("bossLives", &HealthBarManager::bossLives)
        .field("BosHealthText", &HealthBarManager::BosHealthText)
        .field("BarLength", &HealthBarManager::BarLength)
        .field("maxLives", &HealthBarManager::maxLives)
        .field("healthBarSprite", &HealthBarManager::healthBarSprite)
        .field("isBossHealthBar", &HealthBarManager::isBossHealthBar);
}

}  // namespace game

using game::HealthBarManager;
SCHILDWACHT_COMPONENT(HealthBarManager);
