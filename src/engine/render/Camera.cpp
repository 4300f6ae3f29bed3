/*
 * Builds a view from the transform's position, the orthographic size and the output size that all
 * cameras share.
 */
#include "engine/render/Camera.h"

#include "engine/Reflection.h"
#include "engine/World.h"

namespace engine {

SCHILDWACHT_COMPONENT(Camera);

CameraView Camera::view() const {
    CameraView v;
    v.centre = transform().position();
    v.halfHeight = orthographicSize;
    v.pixels = outputSize_;
    return v;
}

Camera* Camera::main() {
    World* w = World::CurrentOrNull();
    return w ? main(*w) : nullptr;
}

Camera* Camera::main(const World& world) { return world.FindFirst<Camera>(); }

// Registered below as the setter of aspect, so a write through reflection throws with a reason
// instead of being silently lost.
void Camera::RejectAspectWrite(float) {
    throw ReflectError("aspect is read from the output size and cannot be set");
}

void Camera::Reflect(Type<Camera>& t) {
    t.field("orthographicSize", &Camera::orthographicSize)
        .field("backgroundColor", &Camera::backgroundColor)
        .property("aspect", &Camera::aspect, &Camera::RejectAspectWrite);
}

}  // namespace engine
