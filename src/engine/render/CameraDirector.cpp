#include "engine/render/CameraDirector.h"

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

SCHILDWACHT_COMPONENT(CameraDirector);

namespace {
float SmoothStep(float t) {
    t = Clamp01(t);
    // Eases both ends, where the slope is zero: 0.25 gives 0.15625, 0.5 gives 0.5.
    return t * t * (3 - 2 * t);
}
}  // namespace

void CameraDirector::UpdateAll(World& world) {
    for (VirtualCamera* v : world.FindAll<VirtualCamera>()) v->Track();
    for (CameraDirector* d : world.FindAll<CameraDirector>()) d->Step(world, Time::deltaTime);
}

// A camera on the director's own object wins over the world's first one.
Camera* CameraDirector::TargetCamera(World& world) const {
    if (Camera* own = GetComponent<Camera>()) return own;
    return Camera::main(world);
}

void CameraDirector::Step(World& world, float dt) {
    Camera* cam = TargetCamera(world);
    if (!cam) return;

    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : world.FindAll<VirtualCamera>()) {
        if (!best || v->Priority > best->Priority ||
            (v->Priority == best->Priority && v->raiseStamp() > best->raiseStamp()))
            best = v;
    }
    if (!best) return;  // nothing to show: the camera keeps its own placement

    if (best != live_.get()) {
        // The first pick of a scene cuts; later ones blend from whatever is on screen now,
        // which is also right when a blend is interrupted half-way.
        const bool blend = everLive_ && blendTime > 0;
        live_ = best;
        everLive_ = true;
        blending_ = blend;
        elapsed_ = 0;
        fromCentre_ = cam->transform().position();
        fromSize_ = cam->orthographicSize;
    } else if (blending_) {
        elapsed_ += dt;
    }

    Vec2 centre = best->ViewCentre();
    float size = best->ViewSize();
    if (blending_) {
        if (elapsed_ >= blendTime) {
            blending_ = false;
        } else {
            const float a = SmoothStep(elapsed_ / blendTime);
            centre = Lerp(fromCentre_, centre, a);
            size = Lerp(fromSize_, size, a);
        }
    }
    cam->transform().SetPosition(centre);
    cam->orthographicSize = size;
}

void CameraDirector::Reflect(Type<CameraDirector>& t) { t.field("blendTime", &CameraDirector::blendTime); }

}  // namespace engine
