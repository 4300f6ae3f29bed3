#pragma once
// Shows the live virtual camera through the main camera: each frame it picks the highest
// priority among the active virtual cameras (equal priorities: the one raised last) and, when
// the pick changes, blends position and size from what the camera showed over blendTime.
//
// It sits on the main camera's object. The frame loop calls CameraDirector::UpdateAll(world)
// from its cameras hook (after the timed routines, before rendering).
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

template <class T>
class Type;
class World;
class Camera;

class CameraDirector : public Component {
public:
    float blendTime = 1.0f;  // seconds; 0 cuts

    // Every active director steps by the frame's scaled time. The room sequences that switch
    // cameras run in scaled time and a pause holds them, so blends pause with them.
    static void UpdateAll(World& world);
    void Step(World& world, float dt);

    VirtualCamera* live() const { return live_.get(); }
    bool blending() const { return blending_; }

    static void Reflect(Type<CameraDirector>& t);

private:
    Camera* TargetCamera(World& world) const;

    Ref<VirtualCamera> live_;
    bool everLive_ = false;
    bool blending_ = false;
    float elapsed_ = 0;
    Vec2 fromCentre_{};
    float fromSize_ = 5;
};

}  // namespace engine
