#pragma once
// The on-screen joystick. A finger pressed inside its area drives it until that finger lifts;
// the values are the handle's offset from the centre divided by (radius x HandleRange), where
// the radius is half the element's size on each axis. A magnitude at or below DeadZone reads
// zero; past it the value rises from zero at the dead zone's edge to 1 at the rim, and one
// beyond the rim is normalised; SnapX / SnapY turn an axis into -1, 0 or 1 by eight 45-degree
// sectors. AxisOptions keeps only one axis.
//
// Floating: the joystick is drawn only while a finger holds it. A touch on it or on its zone
// (a JoystickZone element) puts its centre where the finger lands, and a finger that slides
// past the rim drags the centre along, so the thumb never runs off the stick. Without
// Floating the joystick stays at its place and its zone takes no touches.
//
// Without a finger on it, the keyboard (WASD and arrow keys, ramping to full deflection in
// kKeyRampSeconds) and the gamepad's left stick drive the same values through the same rules,
// so the game plays on a desktop; not while a panel covers it (its keys move the panel's
// focus). The headless runner holds a scripted finger at a deflection.
//
// SetZero() zeroes the values and centres the handle; the finger stays and drives again when
// it moves. The scripted finger sets the values as the control reports them (no dead zone), so
// a recorded stick replays exactly. Release() acts as if the finger had been lifted: a finger still down (or a key
// still held) must touch it again. A joystick that is hidden loses its finger the same way.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

enum class AxisOptions { Both, Horizontal, Vertical };

const char* AxisOptionsName(AxisOptions a);

class Joystick : public Component, public PointerTarget {
public:
    // Keys and the gamepad add this fraction of the held axis on the idle one (see UpdateDesktop).
    static constexpr float kDesktopAxisHair = 1e-3f;
    static constexpr float kKeyRampSeconds = 0.08f;

    float HandleRange = 1;
    float DeadZone = 0;
    bool Floating = false;
    ui::AxisOptions AxisOptions = ui::AxisOptions::Both;
    bool SnapX = false;
    bool SnapY = false;
    Ref<RectTransform> handleRect;  // optional element moved with the handle; without it a circle is drawn
    Color backgroundColor{1, 1, 1, 0.35f};
    Color handleColor{1, 1, 1, 0.8f};

    // -1..1, after dead zone, axis options and snapping.
    float Horizontal() const;
    float Vertical() const;
    Vec2 Direction() const { return {Horizontal(), Vertical()}; }

    void SetZero();
    void Release();
    // A scripted finger held at a deflection (in units of full deflection); false when the
    // joystick is not active, as a finger cannot touch a hidden control.
    bool ScriptHold(Vec2 deflection);
    void ScriptLift();

    // A finger (real or scripted) drives the values.
    bool held() const { return pointer_ >= 0 || scripted_; }
    // The handle's offset from the centre, canvas units, y up.
    Vec2 handleOffset() const { return handle_; }
    // Where the floating joystick's centre is, as an offset from its place; canvas units, y up.
    Vec2 centreOffset() const { return centre_; }
    // Whether it is drawn: always when fixed; while held when floating.
    bool shown() const { return !Floating || held(); }

    // The value rules, without snapping: axis options, then dead zone and normalisation.
    static Vec2 Shape(Vec2 raw, ui::AxisOptions axes, float deadZone);
    // The dead zone's curve on a magnitude: 0 up to deadZone, then rising evenly to 1 at 1.
    static float PastDeadZone(float magnitude, float deadZone);
    // One axis of an already shaped value, snapped to -1, 0 or 1.
    static float Snap(float value, Vec2 shaped, ui::AxisOptions axes, Axis axis);

    // Once per frame from the UI system's input phase: keyboard and gamepad stick.
    void UpdateDesktop(float unscaledDt);
    // Instead, while a panel covers it: what keys and stick had set goes at once, so the player
    // does not run on under the panel; a finger keeps what it drives.
    void CoveredFromDesktop();
    // Whether keys or the gamepad's stick would steer it now.
    bool DesktopSteering() const;

    bool AcceptsPointer() const override { return true; }
    void OnPointerDown(const Pointer& p, const Placement& at) override;
    void OnPointerMove(const Pointer& p, const Placement& at) override;
    void OnPointerUp(const Pointer& p, const Placement& at) override;

    static void Reflect(Type<Joystick>& t);

private:
    void OnDisable() override;
    void Drive(Vec2 raw, bool scripted = false);
    Vec2 FromPointer(const Pointer& p, const Placement& at) const;
    // A screen point (output pixels, y down) in this joystick's canvas units, y up.
    Vec2 CanvasPoint(Vec2 screen) const;
    // Floating: the deflection of a finger at a canvas point; the centre follows past the rim.
    Vec2 FloatingDeflection(Vec2 finger);
    void RejectWrite(float);
    void RejectOffset(Vec2);

    Vec2 input_{};    // shaped, not snapped
    Vec2 handle_{};   // canvas units
    Vec2 keyAxis_{};  // the keyboard's ramped axes
    Vec2 lastFinger_{};
    Vec2 centre_{};  // floating: offset of the centre from the joystick's place
    int pointer_ = -1;
    bool scripted_ = false;
    bool desktopLatched_ = false;  // after a release: keys and stick wait for a new touch
};

// The area where a touch brings up a floating joystick (the thumb's half of the screen). It
// lies below the other controls, so a touch on a button is the button's. It draws nothing.
class JoystickZone : public Component, public PointerTarget {
public:
    Ref<Joystick> joystick;

    bool AcceptsPointer() const override;
    void OnPointerDown(const Pointer& p, const Placement& at) override;
    void OnPointerMove(const Pointer& p, const Placement& at) override;
    void OnPointerUp(const Pointer& p, const Placement& at) override;

    static void Reflect(Type<JoystickZone>& t) { t.field("joystick", &JoystickZone::joystick); }
};

}  // namespace engine::ui

namespace engine {

// Written by name in scenes: "Both", "Horizontal", "Vertical".
template <>
struct Codec<ui::AxisOptions> {
    static constexpr const char* name = "axis options (\"Both\", \"Horizontal\", \"Vertical\")";
    static void Read(const json& v, ui::AxisOptions& out, LoadContext&);
    static json Write(const ui::AxisOptions& a) { return ui::AxisOptionsName(a); }
};

}  // namespace engine
