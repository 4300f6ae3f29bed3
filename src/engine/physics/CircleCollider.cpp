/*
 * Exposes a circle's radius to reflection and builds one circle fixture around its offset through
 * the builder.
 */
#include "engine/physics/CircleCollider.h"

namespace engine {

SCHILDWACHT_COMPONENT(CircleCollider);

void CircleCollider::Reflect(Type<CircleCollider>& t) {
    ReflectCollider(t);
    t.field("radius", &CircleCollider::radius);
}

void CircleCollider::BuildShapes(ShapeBuilder& b) const { b.AddCircle(offset, radius); }

}  // namespace engine
