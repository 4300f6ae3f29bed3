/*
 * Exposes a box's size to reflection and builds one box fixture centred on its offset.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

SCHILDWACHT_COMPONENT(BoxCollider);

void BoxCollider::Reflect(Type<BoxCollider>& t) {
    ReflectCollider(t);
    t.field("size", &BoxCollider::size);
}

void BoxCollider::BuildShapes(ShapeBuilder& b) const { b.AddBox(offset, size); }

}  // namespace engine
