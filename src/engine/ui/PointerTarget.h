#pragma once
// Controls that a finger or the mouse can hold (buttons, sliders, the joystick). The UI system
// finds the control under a new touch, claims the pointer for it, then keeps sending that
// pointer's moves and its release to the same control.
#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

// Where a control is drawn this frame: output pixels (y down) and the canvas scale.
struct Placement {
    Rect screen;
    float pixelsPerUnit = 1;
};

class PointerTarget {
public:
    // False: the control still covers what lies under it, but ignores touches.
    virtual bool AcceptsPointer() const = 0;
    virtual void OnPointerDown(const Pointer& p, const Placement& at) = 0;
    // Every frame while the pointer is held, after its down frame.
    virtual void OnPointerMove(const Pointer& p, const Placement& at) = 0;
    virtual void OnPointerUp(const Pointer& p, const Placement& at) = 0;

protected:
    ~PointerTarget() = default;
};

inline Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace engine::ui
