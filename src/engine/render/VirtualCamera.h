#pragma once
// A camera placement the director can show: a priority, an optional follow target and a size.
// The highest priority among the active ones is live; among equals, the one raised last.
// What the camera aims at (its position) is shown at the centre of the play view, the part of
// the output no control or HUD covers; a camera with a `frame` zooms out until that area,
// centred on it, fits the play view. What the play view changes glides at `settleSpeed`.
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
    Vec2 frame{};             // world area that must show whole inside the play view; 0: none
    float settleSpeed = 30;   // world units a second; 0: at once

    // Where the main camera is centred and its half-height while this one is live.
    Vec2 ViewCentre() const { return placed_ ? base_ + shownOffset_ : transform().position(); }
    float ViewSize() const { return size + shownZoom_; }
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
    // What the play view adds to the full-output placement, as shown (glided).
    Vec2 base_{};  // the placement on the whole output
    Vec2 shownOffset_{};
    float shownZoom_ = 0;
    bool placed_ = false;
    unsigned long long raised_ = 0;
    static inline unsigned long long raiseCounter_ = 0;
};

}  // namespace engine
