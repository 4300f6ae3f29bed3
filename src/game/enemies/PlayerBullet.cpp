#include "game/enemies/PlayerBullet.h"

#include <stdexcept>

#include "engine/World.h"
#include "game/boss/BossLives.h"
#include "game/enemies/EnemyLives.h"
#include "game/shared/Layers.h"

namespace game {
namespace {

// Everything on the enemy and boss layers is authored to carry its health component.
template <class T>
T& HealthOf(engine::GameObject* touched, const char* what) {
    T* health = touched ? touched->GetComponent<T>() : nullptr;
    if (!health)
        throw std::runtime_error("the projectile touched '" + (touched ? touched->Path() : std::string("?")) +
                                 "', which has no " + what);
    return *health;
}

}  // namespace

void PlayerBullet::OnTriggerEnter(const engine::Collision& other) {
    if (other.layer == layers::Wall) {
        engine::Destroy(&gameObject());
    } else if (other.layer == layers::EnemyBullet) {
        engine::Destroy(other.gameObject);  // and fly on: one shot can clear several bullets
    } else if (other.layer == layers::Boss) {
        HealthOf<BossLives>(other.gameObject, "BossLives").DamageBoss();
        engine::Destroy(&gameObject());
    } else if (other.layer == layers::Enemy) {
        // A short afterlife lets one shot catch a second enemy standing close behind.
        engine::Destroy(&gameObject(), 0.1f);
        HealthOf<EnemyLives>(other.gameObject, "EnemyLives").DamageEnemy(damage);
    }
}

void PlayerBullet::Reflect(engine::Type<PlayerBullet>& t) { t.field("damage", &PlayerBullet::damage); }

}  // namespace game

using game::PlayerBullet;
SCHILDWACHT_COMPONENT(PlayerBullet);
