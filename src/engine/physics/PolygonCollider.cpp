/*
 * Passes the corners, each shifted by offset, to the ShapeBuilder as one polygon, and registers
 * "points" next to the fields ReflectCollider adds.
 */
#include "engine/physics/PolygonCollider.h"

namespace engine {

SCHILDWACHT_COMPONENT(PolygonCollider);

void PolygonCollider::Reflect(Type<PolygonCollider>& t) {
    ReflectCollider(t);
    t.field("points", &PolygonCollider::points);
}

void PolygonCollider::BuildShapes(ShapeBuilder& b) const {
    std::vector<Vec2> local;
    local.reserve(points.size());
    for (Vec2 p : points) local.push_back(p + offset);
    b.AddPolygon(local);
}

}  // namespace engine
