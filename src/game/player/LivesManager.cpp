/*
 * Holds the player's health and sends regeneration, bullet hits and outside changes through
 * ChangePlayerLives, which caps the value, refreshes the number and tests for death. Update also
 * reads the stored difficulty and selects the regeneration rate and bullet damage for it.
 * Revive_Player and PlayerToFullLives write the health directly, so the number on screen follows
 * only at the next ChangePlayerLives call.
 */
#include "game/player/LivesManager.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/flow/DiedMenu.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Difficulty.h"
#include "game/shared/Layers.h"

namespace game {

// Replaces any currentLives set in the scene.
void LivesManager::Start() { currentLives = startLives; }

void LivesManager::Update() {
    // The rate of the previous frame: the difficulty is read after the regeneration.
    ChangePlayerLives(engine::Time::deltaTime * healthRegenerationAmount);
    // Read every frame, so a difficulty changed while the level runs takes effect without a
    // reload.
    const int difficulty = engine::PlayerPrefs::GetInt(kDifficultyKey);
    SelectByDifficulty(difficulty, healthRegenerationAmount, simplehealthRegenerationAmount,
                       normalhealthRegenerationAmount, nightmarehealthRegenerationAmount);
    SelectByDifficulty(difficulty, damageFromTurretBullet, simpledamageFromTurretBullet, normaldamageFromTurretBullet,
                       nightmaredamageFromTurretBullet);
}

void LivesManager::ChangePlayerLives(float changeAmount) {
    // The sign tells damage from healing; regeneration passes through here each frame and must
    // stay silent.
    if (changeAmount < 0 && !selfdemage) PlaySound("PlayerDamage");
    // Capped above but not below: with startLives at 100, 98 + 5 gives 100, while 3 - 10 gives -7.
    currentLives = std::min(startLives, currentLives + changeAmount);
    // The number on screen is optional; the death test below is not.
    if (livesCounter) {
        // The short form is tied to the value 100, not to startLives: 100 prints as "100", 99.5 as
        // "99.5".
        livesCounter->text =
            currentLives == 100.0f ? fmt::format("{:.0f}", currentLives) : fmt::format("{:.1f}", currentLives);
    }
    if (currentLives <= 0) {
        // Reached on every change while health is 0 or less, so switching the panel on must stay
        // harmless when repeated.
        if (engine::GameObject* panel = DeathPanel()) panel->SetActive(true);
    } else {
        // Being alive again re-arms the missing-panel report for the next death.
        deathScreenMissingReported_ = false;
    }
}

engine::GameObject* LivesManager::DeathPanel() {
    DiedMenu* died = engine::FindFirst<DiedMenu>();
    // A DiedMenu without a panel is treated like a missing menu, except for the wording of the
    // error.
    if (died && died->DiedPanel) return died->DiedPanel.get();
    // The test runs on every change while dead: one line per death is enough.
    if (!deathScreenMissingReported_) {
        deathScreenMissingReported_ = true;
        engine::log::Error("LivesManager on '" + gameObject().Path() + "': the player died, but " +
                           (died ? "the DiedMenu on '" + died->gameObject().Path() + "' has no DiedPanel"
                                 : std::string("the scene has no DiedMenu")) +
                           " to show the death screen");
    }
    return nullptr;
}

void LivesManager::OnCollisionEnter(const engine::Collision& other) {
    if (other.layer != layers::EnemyBullet) return;
    engine::Destroy(other.gameObject);
    // Damage is stored as a positive number while ChangePlayerLives expects a signed change: 10
    // becomes -10.
    ChangePlayerLives(-damageFromTurretBullet);
}

void LivesManager::Revive_Player() {
    currentLives = startLives;
    engine::Time::timeScale = 1;  // first: a broken death screen must not keep the game stopped
    // Runs after health and time are restored; without a menu or panel there is simply nothing to
    // hide.
    if (DiedMenu* died = engine::FindFirst<DiedMenu>(); died && died->DiedPanel) died->DiedPanel->SetActive(false);
}

// Unlike Revive_Player, this leaves the time scale and the death panel alone.
void LivesManager::PlayerToFullLives() { currentLives = startLives; }

void LivesManager::Reflect(engine::Type<LivesManager>& t) {
    // healthRegenerationAmount is what the first Update heals with; after that the per-difficulty
    // fields are the ones to tune.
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
