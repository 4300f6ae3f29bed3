#pragma once
// The aim, lock and shot pieces the sniper and the boss's two eyes both use: the
// face-the-player turn, the ray from a shooter through the player to the wall behind, and the
// hit-scan shot sorted by the layer it meets first. What each shooter does around them (when it
// aims, what it logs, whom it hurts) stays in its own component.
#include "engine/GameObject.h"
#include "engine/Math.h"
#include "engine/physics/RaycastHit.h"

namespace game::hitscan {

// Every aiming ray and every shot is this long.
inline constexpr float kRayLength = 100;

// The depth coordinate in the world: the object's own plus its parents'.
float DepthOf(const engine::Transform& t);

// The x and y of the unit vector from one transform to another, with the depth coordinate
// counted in its length.
engine::Vec2 UnitTowards(const engine::Transform& from, const engine::Transform& to);

// A ray from a shooter towards a target, on to the first wall behind it.
struct AimRay {
    engine::Vec2 dir;         // UnitTowards(shooter, target)
    engine::RaycastHit wall;  // the first wall along dir; not hit when none within kRayLength
    // Where a line along the ray ends: the wall, or the world origin when none was met.
    engine::Vec2 end() const { return wall.point; }
};
AimRay ThroughTarget(const engine::Transform& shooter, const engine::Transform& target, int groundLayer);

// What a shot's ray met first.
enum class ShotHit { Nothing, Player, Shield, Wall, Unexpected };
// The shot's ray from `from` along `dir`. A collider on an unexpected layer is reported in the
// log: its layer number (information), then the error "Un problemo".
ShotHit Shoot(engine::Vec2 from, engine::Vec2 dir, int layerMask);

// The face-the-player turn: the local up axis points from the player to the turning object,
// so its down axis (where the sprites draw their front) faces the player.
void FacePlayer(engine::Transform& self, engine::Vec2 player);

// The effects of a hit, on the player character's own components.
void DamagePlayer(engine::GameObject& player, float damage);
void BreakShield(engine::GameObject& player);

}  // namespace game::hitscan
