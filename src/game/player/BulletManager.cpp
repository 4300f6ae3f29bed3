/*
 * Keeps hasShield and the shield object's active state in step while the player fires, loses the
 * shield and regains it. A shot runs DestroyShield and then StartNewShieldCorutine, which charges
 * health and starts the wait that ends in GetNewShield.
 */
#include "game/player/BulletManager.h"

#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "game/player/Player_Movement.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Layers.h"

namespace game {

void BulletManager::Start() { player_Movement = GetComponent<Player_Movement>(); }

// The shield must stay the player's first child; an object placed before it would be switched on
// and off in its place.
engine::GameObject* BulletManager::Shield() const {
    engine::GameObject* shield = gameObject().Child(0);
    if (!shield) throw std::runtime_error("the player has no shield (no first child)");
    return shield;
}

void BulletManager::OnShootButtonClicked() {
    // One shield pays for one shot: until GetNewShield runs, further clicks do nothing.
    if (!hasShield) return;
    if (world().activeSceneIndex() == scenes::MainMenu) return;
    PlaySound("ShieldRegen");
    engine::GameObject* shield = Shield();
    const engine::Vec2 position = shield->transform().position();
    const float rotation = shield->transform().rotation();
    // The player object is passed along as the parent, where PlayerShoot looks for its
    // Player_Movement and BulletManager.
    engine::GameObject* shot = engine::Instantiate(BulletPrefab, position, &gameObject());
    shot->transform().SetPosition(position);
    shot->transform().SetRotation(rotation);
    if (auto* body = shot->GetComponent<engine::Rigidbody2D>()) body->SetVelocity(player_Movement->lookDir * ShootSpeed);
    else engine::log::Error("the projectile template has no Rigidbody2D: the shot cannot fly");
    DestroyShield();
    StartNewShieldCorutine();
}

void BulletManager::DestroyShield() {
    Shield()->SetActive(false);
    hasShield = false;
}

void BulletManager::StartNewShieldCorutine() {
    // While this flag is set, a lost shield costs no health and does not grow back;
    // ActivateShieldInFirstLevel ends that state.
    if (isInFirstLevelWithoutShield) return;
    // Raised only around this one call, so the cost is silent but later hits still sound. The cost
    // can kill: with 5 health left and a cost of 5, the death test sees 0.
    livesManager->selfdemage = true;
    livesManager->ChangePlayerLives(-schildEnergyCost);
    livesManager->selfdemage = false;
    StartRoutine(WaitForNewShield(PewPewRespawnTime));
}

engine::Routine BulletManager::WaitForNewShield(float waittime) {
    co_await engine::Wait(waittime);
    GetNewShield();
}

void BulletManager::GetNewShield() {
    Shield()->SetActive(true);
    hasShield = true;
}

// Gives the shield at once, without cost or wait. With the flag cleared, later losses take the
// normal path through the timed regrowth.
void BulletManager::ActivateShieldInFirstLevel() {
    isInFirstLevelWithoutShield = false;
    GetNewShield();
}

void BulletManager::Reflect(engine::Type<BulletManager>& t) {
    t.field("BulletPrefab", &BulletManager::BulletPrefab)
        .field("isInFirstLevelWithoutShield", &BulletManager::isInFirstLevelWithoutShield)
        .field("PewPewRespawnTime", &BulletManager::PewPewRespawnTime)
        .field("ShootSpeed", &BulletManager::ShootSpeed)
        .field("hasShield", &BulletManager::hasShield)
        .field("livesManager", &BulletManager::livesManager)
        .field("schildEnergyCost", &BulletManager::schildEnergyCost);
    t.method("OnShootButtonClicked", &BulletManager::OnShootButtonClicked)
        .method("DestroyShield", &BulletManager::DestroyShield)
        .method("StartNewShieldCorutine", &BulletManager::StartNewShieldCorutine)
        .method("ActivateShieldInFirstLevel", &BulletManager::ActivateShieldInFirstLevel);
}

}  // namespace game

using game::BulletManager;
SCHILDWACHT_COMPONENT(BulletManager);
