/*
 * Counts down game time and launches a bullet when the countdown runs out. Start loads the
 * countdown with the phase, Update lowers it and calls Fire, and Fire creates the bullet, hands it
 * the managers and sets its velocity.
 */
#include "game/level/BulletLane.h"

#include <stdexcept>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/turretBullet.h"

namespace game {

void BulletLane::Start() { countdown_ = phase; }

void BulletLane::Update() {
    countdown_ -= engine::Time::deltaTime;
    // One bullet per frame at most: a long frame must not pour a burst into the lane.
    if (countdown_ <= 0) {
        Fire();
        // Adding the interval keeps the overshoot, so the rhythm does not drift: -0.1 with an
        // interval of 0.5 waits 0.4. The floor drops larger debts: -0.8 gives 0, not -0.3.
        countdown_ = std::max(countdown_ + interval, 0.0f);
    }
}

void BulletLane::Fire() {
    engine::GameObject* b = engine::Instantiate(bulletPrefab, transform().position());
    auto* bullet = b->GetComponent<turretBullet>();
    auto* body = b->GetComponent<engine::Rigidbody2D>();
    if (!bullet || !body) {
        // Removes the unusable copy before throwing, so it does not stay in the scene.
        engine::Destroy(b);
        throw std::runtime_error("the lane's bullet template '" + bulletPrefab.name + "' needs a turretBullet and a Rigidbody2D");
    }
    bullet->bulletManager = bulletManager.get();
    bullet->livesManager = livesManager.get();
    // Normalized, so the length of direction does not alter the speed.
    body->SetVelocity(direction.Normalized() * speed);
}

void BulletLane::Reflect(engine::Type<BulletLane>& t) {
    t.field("bulletPrefab", &BulletLane::bulletPrefab)
        .field("interval", &BulletLane::interval)
        .field("phase", &BulletLane::phase)
        .field("speed", &BulletLane::speed)
        .field("direction", &BulletLane::direction)
        .field("bulletManager", &BulletLane::bulletManager)
        .field("livesManager", &BulletLane::livesManager);
}

}  // namespace game

using game::BulletLane;
SCHILDWACHT_COMPONENT(BulletLane);
