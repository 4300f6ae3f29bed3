/*
 * Turns positions into aim directions, casts rays along them and passes the effects of a hit to
 * the player's components. ThroughTarget takes its direction from UnitTowards; Shoot takes one
 * from its caller and sorts the first collider met by layer. No state is kept between calls.
 */
#include "game/shared/HitScan.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/physics/Physics2D.h"
#include "engine/platform/Log.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"
#include "game/shared/Layers.h"

namespace game::hitscan {
float DepthOf(const engine::Transform& t) {
    float z = 0;
    for (const engine::Transform* p = &t; p; p = p->parent()) z += p->depth();
    return z;
}

// A depth difference shortens the result: for d = (3, 0) and dz = 4 the length is 5 and the vector
// is (0.6, 0). At 1e-5 or less it is zero, which avoids dividing by almost nothing.
engine::Vec2 UnitTowards(const engine::Transform& from, const engine::Transform& to) {
    const engine::Vec2 d = to.position() - from.position();
    const float dz = DepthOf(to) - DepthOf(from);
    const float length = std::sqrt(d.SqrLength() + dz * dz);
    return length > 1e-5f ? d / length : engine::Vec2{};
}

AimRay ThroughTarget(const engine::Transform& shooter, const engine::Transform& target, int groundLayer) {
    AimRay ray;
    ray.dir = UnitTowards(shooter, target);
    // The ray passes through the target as long as the groundLayer mask leaves out the target's
    // layer.
    ray.wall = engine::Physics2D::Raycast(shooter.position(), ray.dir, kRayLength, groundLayer);
    return ray;
}

ShotHit Shoot(engine::Vec2 from, engine::Vec2 dir, int layerMask) {
    const engine::RaycastHit hit = engine::Physics2D::Raycast(from, dir, kRayLength, layerMask);
    if (!hit) return ShotHit::Nothing;
    switch (hit.layer) {
        case layers::Player: return ShotHit::Player;
        case layers::Shield: return ShotHit::Shield;
        case layers::Wall: return ShotHit::Wall;
        default:
            engine::log::Info(std::to_string(hit.layer));
            engine::log::Error("Un problemo");
            return ShotHit::Unexpected;
    }
}

void FacePlayer(engine::Transform& self, engine::Vec2 player) {
    const engine::Vec2 away = self.position() - player;
    if (away.SqrLength() == 0) return;  // on top of the player: no direction to face
    // The angle is measured from the x axis, so 90 is taken off to align the up axis: a player
    // straight below gives away = (0, 1), an angle of 90 and a rotation of 0.
    self.SetRotation(engine::AngleOf(away) - 90.0f);
}

void DamagePlayer(engine::GameObject& player, float damage) {
    LivesManager* lives = player.GetComponent<LivesManager>();
    if (!lives) throw std::runtime_error("the player object '" + player.Path() + "' has no LivesManager");
    lives->ChangePlayerLives(-damage);
}

void BreakShield(engine::GameObject& player) {
    BulletManager* bullets = player.GetComponent<BulletManager>();
    if (!bullets) throw std::runtime_error("the player object '" + player.Path() + "' has no BulletManager");
    bullets->DestroyShield();
    bullets->StartNewShieldCorutine();
}

}  // namespace game::hitscan
