#pragma once
// The first collider a ray or line cast meets.
#include "engine/Math.h"

namespace engine {

class Collider;
class GameObject;

struct RaycastHit {
    bool hit = false;
    Vec2 point{};
    Vec2 normal{};          // the surface normal at point, facing the ray
    float distance = 0;     // from the ray's origin to point
    float fraction = 0;     // distance as a fraction of the cast's length
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    int layer = 0;          // the layer of the collider's own object

    explicit operator bool() const { return hit; }
};

}  // namespace engine
