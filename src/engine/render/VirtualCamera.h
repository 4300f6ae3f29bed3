#pragma once
// A camera placement the director can show: a priority, an optional follow target and a size.
// The highest priority among the active ones is live; among equals, the one raised last.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

template <class T>
class Type;

class VirtualCamera : public Component {
public:
    int Priority = 0;
    Ref<Transform> Follow;      // when set, the camera sits on this object (plus followOffset)
    float size = 5;             // orthographic half-height while live
    Vec2 followOffset{};

    // Where this camera looks: its own position (which follows the target when there is one).
    Vec2 ViewCentre() const { return transform().position(); }
    // Larger means raised more recently: a camera counts as raised when it becomes active and
    // whenever its Priority is found to have grown since the director last looked.
    unsigned long long raiseStamp() const { return raised_; }

    void OnEnable() override;

    static void Reflect(Type<VirtualCamera>& t);

private:
    friend class CameraDirector;
    // Called once a frame by the director, before it picks.
    void Track();

    int seenPriority_ = 0;
    unsigned long long raised_ = 0;
    static inline unsigned long long raiseCounter_ = 0;
};

}  // namespace engine
