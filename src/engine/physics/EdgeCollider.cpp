#include "engine/physics/EdgeCollider.h"

namespace engine {

SCHILDWACHT_COMPONENT(EdgeCollider);

void EdgeCollider::Reflect(Type<EdgeCollider>& t) {
    ReflectCollider(t);
    t.field("points", &EdgeCollider::points);
}

void EdgeCollider::BuildShapes(ShapeBuilder& b) const {
    // Box2D's chain shape is one-sided since 2.4; separate two-sided edges keep the wall solid
    // from both sides.
    if (points.size() < 2) {
        b.Fail("an edge collider needs at least 2 points");
        return;
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) b.AddEdge(points[i] + offset, points[i + 1] + offset);
}

}  // namespace engine
