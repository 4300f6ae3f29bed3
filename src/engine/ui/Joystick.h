#pragma once
// The on-screen joystick. A finger pressed inside its area drives it until that finger lifts;
// the values are the handle's offset from the centre divided by (radius x HandleRange), where
// the radius is half the element's size on each axis. A magnitude at or below DeadZone reads
// zero and one above 1 is normalised; SnapX / SnapY turn an axis into -1, 0 or 1 by eight
// 45-degree sectors. AxisOptions keeps only one axis.
//
// Without a finger on it, the keyboard (WASD and arrow keys, ramping to full deflection in
// kKeyRampSeconds) and the gamepad's left stick drive the same values through the same rules,
// so the game plays on a desktop. The headless runner holds a scripted finger at a deflection.
//
// SetZero() zeroes the values and centres the handle; the finger stays and drives again when
// it moves. Release() acts as if the finger had been lifted: a finger still down (or a key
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

    // The value rules, without snapping: axis options, then dead zone and normalisation.
    static Vec2 Shape(Vec2 raw, ui::AxisOptions axes, float deadZone);
    // One axis of an already shaped value, snapped to -1, 0 or 1.
    static float Snap(float value, Vec2 shaped, ui::AxisOptions axes, Axis axis);

    // Once per frame from the UI system's input phase: keyboard and gamepad stick.
    void UpdateDesktop(float unscaledDt);

    bool AcceptsPointer() const override { return true; }
    void OnPointerDown(const Pointer& p, const Placement& at) override;
    void OnPointerMove(const Pointer& p, const Placement& at) override;
    void OnPointerUp(const Pointer& p, const Placement& at) override;

    static void Reflect(Type<Joystick>& t);

private:
    void OnDisable() override;
    void Drive(Vec2 raw);
    Vec2 FromPointer(const Pointer& p, const Placement& at) const;
    void RejectWrite(float);

    Vec2 input_{};    // shaped, not snapped
    Vec2 handle_{};   // canvas units
    Vec2 keyAxis_{};  // the keyboard's ramped axes
    Vec2 lastFinger_{};
    int pointer_ = -1;
    bool scripted_ = false;
    bool desktopLatched_ = false;  // after a release: keys and stick wait for a new touch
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
