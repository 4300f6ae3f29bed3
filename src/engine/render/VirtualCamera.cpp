#include "engine/render/VirtualCamera.h"

#include "engine/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraConfiner.h"

namespace engine {

SCHILDWACHT_COMPONENT(VirtualCamera);

void VirtualCamera::OnEnable() {
    raised_ = ++raiseCounter_;
    seenPriority_ = Priority;
}

void VirtualCamera::Track() {
    // Game code writes Priority directly, so a raise is noticed here rather than in a setter.
    if (Priority > seenPriority_) raised_ = ++raiseCounter_;
    seenPriority_ = Priority;
    // A destroyed target leaves the camera where it last was.
    if (Transform* target = Follow.get()) transform().SetPosition(target->position() + followOffset);
    if (const CameraConfiner* confiner = GetComponent<CameraConfiner>(); confiner && confiner->enabled) {
        const Vec2 out = Camera::OutputSize();
        transform().SetPosition(confiner->Confine(transform().position(), size, out.x / out.y));
    }
}

void VirtualCamera::Reflect(Type<VirtualCamera>& t) {
    t.field("Priority", &VirtualCamera::Priority)
        .field("Follow", &VirtualCamera::Follow)
        .field("size", &VirtualCamera::size)
        .field("followOffset", &VirtualCamera::followOffset);
}

}  // namespace engine
