/*
 * Looks the body up afresh on every fixed update and pushes it once, throwing when the object has
 * no Rigidbody2D.
 */
#include "engine/physics/ConstantForce2D.h"

#include "engine/physics/Rigidbody2D.h"

namespace engine {

void ConstantForce2D::FixedUpdate() {
    Rigidbody2D* body = GetComponent<Rigidbody2D>();
    if (!body) throw std::runtime_error("ConstantForce2D needs a Rigidbody2D on its object");
    body->AddForce(force, ForceMode::Force);
}

}  // namespace engine

using engine::ConstantForce2D;
SCHILDWACHT_COMPONENT(ConstantForce2D);
