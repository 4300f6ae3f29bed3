/*
 * Ends the projectile either after its lifetime or at a solid contact with the configured layer.
 * Start takes references from the parent and schedules the timed end; BulletManager sets the
 * launch velocity.
 */
#include "game/player/PlayerShoot.h"

#include "engine/World.h"
#include "game/player/BulletManager.h"
#include "game/player/Player_Movement.h"

namespace game {

void PlayerShoot::Start() {
    if (engine::GameObject* parent = gameObject().parent()) {
        player_Movement = parent->GetComponent<Player_Movement>();
        bulletManager = parent->GetComponent<BulletManager>();
    }
    // Scheduled once, so a lifetime changed after Start has no effect on this projectile.
    if (lifetime > 0) Destroy_PewPew_Time(lifetime);
}

void PlayerShoot::OnCollisionEnter(const engine::Collision& other) {
    // With the default of 6, contacts with other layers do not end the flight here.
    if (other.layer == BulletLayer) engine::Destroy(&gameObject());
}

void PlayerShoot::Destroy_PewPew_Time(float time) { engine::Destroy(&gameObject(), time); }

void PlayerShoot::Reflect(engine::Type<PlayerShoot>& t) {
    t.field("BulletLayer", &PlayerShoot::BulletLayer).field("lifetime", &PlayerShoot::lifetime);
    t.method("Destroy_PewPew_Time", &PlayerShoot::Destroy_PewPew_Time);
}

}  // namespace game

using game::PlayerShoot;
SCHILDWACHT_COMPONENT(PlayerShoot);
