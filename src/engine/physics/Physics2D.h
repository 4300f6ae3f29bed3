#pragma once
// Queries and layer settings of the current world's physics, for components.
// Layer masks are bit masks of layer numbers (bit n = layer n); every query skips trigger
// colliders. A cast that starts inside a collider hits it at its origin, at distance 0.
#include <cmath>

#include "engine/Math.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;

class Physics2D {
public:
    static constexpr int AllLayers = -1;

    // direction need not be unit length; a zero direction or distance hits nothing.
    static RaycastHit Raycast(Vec2 origin, Vec2 direction, float distance = INFINITY, int layerMask = AllLayers);
    // A cast from start to end.
    static RaycastHit Linecast(Vec2 start, Vec2 end, int layerMask = AllLayers);
    // A collider overlapping the circle, or null.
    static Collider* OverlapCircle(Vec2 center, float radius, int layerMask = AllLayers);

    // Contacts between the two layers stop (or start again); holds across scene loads.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
};

}  // namespace engine
