/*
 * Breaks the shield through the firer's BulletManager if that is what the bullet struck, and ends
 * the bullet at its first collision.
 */
#include "game/enemies/turretBullet.h"

#include "engine/World.h"
#include "game/shared/Layers.h"

namespace game {

void turretBullet::OnCollisionEnter(const engine::Collision& other) {
    if (other.layer == layers::Shield) {
        // Needs bulletManager, which Static_Turret_Enemy sets right after creating the bullet.
        bulletManager->DestroyShield();
        bulletManager->StartNewShieldCorutine();
    }
    engine::Destroy(&gameObject());
}

void turretBullet::Reflect(engine::Type<turretBullet>& t) {
    t.field("bulletManager", &turretBullet::bulletManager).field("livesManager", &turretBullet::livesManager);
}

}  // namespace game

using game::turretBullet;
SCHILDWACHT_COMPONENT(turretBullet);
