#include "game/enemies/EnemyBullet.h"

#include "engine/World.h"

namespace game {

void EnemyBullet::Awake() {
    if (haveStartVel) rb->SetVelocity(kStartVelocity);
}

void EnemyBullet::OnCollisionEnter(const engine::Collision& other) {
    // ShildLayer is a mask, so the touched layer is tested as its bit: comparing the layer
    // number with the mask's value would treat every contact but an accidental match as the
    // shield.
    const bool shield = other.layer >= 0 && other.layer < 32 && (ShildLayer & (1 << other.layer)) != 0;
    DestroyBullet();
    if (shield) {
        bulletManager->DestroyShield();
        bulletManager->StartNewShieldCorutine();
    }
}

void EnemyBullet::BounceBullet() { rb->SetVelocity(-rb->velocity()); }

void EnemyBullet::DestroyBullet() { engine::Destroy(&gameObject()); }

void EnemyBullet::Reflect(engine::Type<EnemyBullet>& t) {
    t.field("ShildLayer", &EnemyBullet::ShildLayer)
        .field("rb", &EnemyBullet::rb)
        .field("bulletManager", &EnemyBullet::bulletManager)
        .field("haveStartVel", &EnemyBullet::haveStartVel);
    t.method("BounceBullet", &EnemyBullet::BounceBullet).method("DestroyBullet", &EnemyBullet::DestroyBullet);
}

}  // namespace game

using game::EnemyBullet;
SCHILDWACHT_COMPONENT(EnemyBullet);
