#include "engine/render/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraConfiner.h"
#include "engine/render/ClearSight.h"
#include "engine/render/PlayView.h"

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
    const Vec2 out = Camera::OutputSize();
    const CameraConfiner* confiner = GetComponent<CameraConfiner>();
    if (confiner && !confiner->enabled) confiner = nullptr;
    // The placement on the whole output, as if nothing covered it.
    Vec2 base = transform().position();
    if (confiner) base = confiner->Confine(base, size, out.x / out.y);

    const PlayView pv = PlayView::Current(out);
    float half = size;
    if (frame.x > 0 && frame.y > 0 && pv.view.w > 0 && pv.view.h > 0) {
        const float fit = std::min(pv.view.w / frame.x, pv.view.h / frame.y);  // pixels per unit
        half = std::max(size, out.y / (2 * fit));
    }
    Vec2 centre = base;
    if (pv.view.w > 0 && pv.view.h > 0) {
        const float ppu = out.y / (2 * half);
        Vec2 aim = transform().position();
        // The play view, not the output, stops at the bounds: what lies past them is under a control.
        if (confiner) aim = confiner->Confine(aim, pv.view.h / (2 * ppu), pv.view.w / pv.view.h);
        const Vec2 c = pv.ViewCentre();
        centre = {aim.x - (c.x - out.x * 0.5f) / ppu, aim.y + (c.y - out.y * 0.5f) / ppu};
        if (const ClearSight* clear = GetComponent<ClearSight>(); clear && clear->enabled && Follow.get())
            centre = clear->Aim(centre, transform().position(), half, pv);
    }

    base_ = base;
    const Vec2 offset = centre - base;
    const float zoom = half - size;
    if (!placed_ || settleSpeed <= 0) {
        shownOffset_ = offset;
        shownZoom_ = zoom;
        placed_ = true;
        return;
    }
    // At most settleSpeed a second: a jump glides, while a change as fast as the player walks is
    // followed at once, so a threat the camera steps around does not lag under a control.
    const float step = settleSpeed * Time::deltaTime;
    const Vec2 d = offset - shownOffset_;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    shownOffset_ = len <= step ? offset : shownOffset_ + d * (step / len);
    shownZoom_ += std::clamp(zoom - shownZoom_, -step, step);
}

void VirtualCamera::Reflect(Type<VirtualCamera>& t) {
    t.field("Priority", &VirtualCamera::Priority)
        .field("Follow", &VirtualCamera::Follow)
        .field("size", &VirtualCamera::size)
        .field("followOffset", &VirtualCamera::followOffset)
        .field("frame", &VirtualCamera::frame)
        .field("settleSpeed", &VirtualCamera::settleSpeed);
}

}  // namespace engine
