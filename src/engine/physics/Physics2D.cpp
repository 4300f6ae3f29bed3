/*
 * Forwards each static call to the physics of whichever world World::Current() returns at that
 * moment. Nothing is stored or checked here: PhysicsWorld turns down bad distances, radii and
 * layer numbers, and settles changed colliders before it answers a cast or an overlap.
 */
#include "engine/physics/Physics2D.h"

#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

RaycastHit Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    return World::Current().physics().Raycast(origin, direction, distance, layerMask);
}

RaycastHit Physics2D::Linecast(Vec2 start, Vec2 end, int layerMask) {
    return World::Current().physics().Linecast(start, end, layerMask);
}

Collider* Physics2D::OverlapCircle(Vec2 center, float radius, int layerMask) {
    return World::Current().physics().OverlapCircle(center, radius, layerMask);
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    World::Current().physics().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
    return World::Current().physics().GetIgnoreLayerCollision(layerA, layerB);
}

}  // namespace engine
