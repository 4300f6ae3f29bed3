#include "engine/ui/Joystick.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {
namespace {

constexpr const char* kAxisNames[] = {"Both", "Horizontal", "Vertical"};

float Sign(float v) { return v > 0 ? 1.0f : -1.0f; }

// Towards the target at full deflection per kKeyRampSeconds; a reversal starts from zero,
// as analog key axes usually do.
float Ramp(float current, float target, float dt) {
    if (target != 0 && current * target < 0) current = 0;
    const float step = dt / Joystick::kKeyRampSeconds;
    return current < target ? std::min(current + step, target) : std::max(current - step, target);
}

bool Held(const char* a, const char* b) { return Input::GetKey(a) || Input::GetKey(b); }

Vec2 KeyTarget() {
    const float x = (Held("D", "Right") ? 1.0f : 0.0f) - (Held("A", "Left") ? 1.0f : 0.0f);
    const float y = (Held("W", "Up") ? 1.0f : 0.0f) - (Held("S", "Down") ? 1.0f : 0.0f);
    return {x, y};
}

bool DirectionKeyWentDown() {
    for (const char* k : {"W", "A", "S", "D", "Up", "Left", "Down", "Right"})
        if (Input::GetKeyDown(k)) return true;
    return false;
}

}  // namespace

const char* AxisOptionsName(ui::AxisOptions a) {
    const auto i = static_cast<size_t>(a);
    return i < std::size(kAxisNames) ? kAxisNames[i] : "?";
}

float Joystick::PastDeadZone(float m, float deadZone) {
    if (m <= deadZone) return 0;
    if (deadZone <= 0) return std::min(m, 1.0f);
    if (m >= 1) return 1;
    return (m - deadZone) / (1 - deadZone);
}

Vec2 Joystick::Shape(Vec2 raw, ui::AxisOptions axes, float deadZone) {
    if (axes == ui::AxisOptions::Horizontal) raw.y = 0;
    if (axes == ui::AxisOptions::Vertical) raw.x = 0;
    const float m = raw.Length();
    if (m <= deadZone || m == 0) return {};
    // Without a dead zone the value is the raw one, bit for bit.
    if (deadZone <= 0) return m > 1 ? raw / m : raw;
    return raw * (PastDeadZone(m, deadZone) / m);
}

float Joystick::Snap(float value, Vec2 shaped, ui::AxisOptions axes, Axis axis) {
    if (value == 0) return 0;
    if (axes != ui::AxisOptions::Both) return Sign(value);
    // Angle from straight up, 0..180 degrees: eight sectors of 45 degrees around the compass.
    const float m = shaped.Length();
    const float angle = std::acos(Clamp(shaped.y / m, -1.0f, 1.0f)) * kRad2Deg;
    if (axis == Axis::Horizontal) return (angle < 22.5f || angle > 157.5f) ? 0.0f : Sign(value);
    return (angle > 67.5f && angle < 112.5f) ? 0.0f : Sign(value);
}

float Joystick::Horizontal() const {
    return SnapX ? Snap(input_.x, input_, AxisOptions, Axis::Horizontal) : input_.x;
}

float Joystick::Vertical() const { return SnapY ? Snap(input_.y, input_, AxisOptions, Axis::Vertical) : input_.y; }

void Joystick::Drive(Vec2 raw, bool scripted) {
    input_ = Shape(raw, AxisOptions, scripted ? 0.0f : DeadZone);
    const UIRect r = RectOf(gameObject());
    handle_ = {input_.x * r.width * 0.5f * HandleRange, input_.y * r.height * 0.5f * HandleRange};
    if (RectTransform* h = handleRect.get()) h->anchoredPosition = handle_;
}

void Joystick::SetZero() {
    keyAxis_ = {};
    Drive({});
}

void Joystick::Release() {
    SetZero();
    centre_ = {};
    pointer_ = -1;  // the finger may still be down; it is ignored until it lifts
    scripted_ = false;
    desktopLatched_ = true;
}

void Joystick::OnDisable() { Release(); }

bool Joystick::ScriptHold(Vec2 deflection) {
    if (!isActiveAndEnabled()) return false;
    pointer_ = -1;
    scripted_ = true;
    centre_ = {};
    Drive(deflection, true);
    return true;
}

void Joystick::ScriptLift() {
    if (!scripted_) return;
    scripted_ = false;
    Drive({});
}

Vec2 Joystick::FromPointer(const Pointer& p, const Placement& at) const {
    const float rx = at.screen.w * 0.5f * HandleRange, ry = at.screen.h * 0.5f * HandleRange;
    if (rx <= 0 || ry <= 0) return {};
    const float cx = at.screen.x + at.screen.w * 0.5f, cy = at.screen.y + at.screen.h * 0.5f;
    return {(p.position.x - cx) / rx, (cy - p.position.y) / ry};  // screen y runs down
}

Vec2 Joystick::CanvasPoint(Vec2 screen) const {
    const Canvas* c = CanvasOf(gameObject());
    const float k = c ? c->scaleFactor() : 1;
    const float h = c ? c->screenSize().y : 0;
    if (k <= 0) return {};
    return {screen.x / k, (h - screen.y) / k};
}

Vec2 Joystick::FloatingDeflection(Vec2 finger) {
    const UIRect r = RectOf(gameObject());
    const float rx = r.width * 0.5f * HandleRange, ry = r.height * 0.5f * HandleRange;
    if (rx <= 0 || ry <= 0) return {};
    const Vec2 centre = r.center() + centre_;
    Vec2 raw{(finger.x - centre.x) / rx, (finger.y - centre.y) / ry};
    const float m = raw.Length();
    if (m > 1) {
        // Past the rim: the centre moves after the finger, which stays on the rim.
        const Vec2 rim = raw / m;
        centre_ += Vec2{(raw.x - rim.x) * rx, (raw.y - rim.y) * ry};
        raw = rim;
    }
    return raw;
}

void Joystick::OnPointerDown(const Pointer& p, const Placement& at) {
    if (held()) return;  // a second finger does not take it over
    pointer_ = p.id;
    lastFinger_ = p.position;
    if (Floating) {
        centre_ = CanvasPoint(p.position) - RectOf(gameObject()).center();
        Drive({});
    } else {
        Drive(FromPointer(p, at));
    }
}

void Joystick::OnPointerMove(const Pointer& p, const Placement& at) {
    // Only a move drives it, so a finger resting after SetZero() keeps reading zero.
    if (p.id != pointer_ || p.position == lastFinger_) return;
    lastFinger_ = p.position;
    Drive(Floating ? FloatingDeflection(CanvasPoint(p.position)) : FromPointer(p, at));
}

void Joystick::OnPointerUp(const Pointer& p, const Placement&) {
    if (p.id != pointer_) return;
    pointer_ = -1;
    centre_ = {};
    Drive({});
}

bool JoystickZone::AcceptsPointer() const {
    const Joystick* j = joystick.get();
    return j && j->Floating && j->isActiveAndEnabled();
}

void JoystickZone::OnPointerDown(const Pointer& p, const Placement& at) {
    if (AcceptsPointer()) joystick->OnPointerDown(p, at);
}

void JoystickZone::OnPointerMove(const Pointer& p, const Placement& at) {
    if (Joystick* j = joystick.get()) j->OnPointerMove(p, at);
}

void JoystickZone::OnPointerUp(const Pointer& p, const Placement& at) {
    if (Joystick* j = joystick.get()) j->OnPointerUp(p, at);
}

void Joystick::UpdateDesktop(float dt) {
    const Vec2 target = KeyTarget();
    const Vec2 stick = Input::GamepadStick();
    if (desktopLatched_) {
        const bool resting = target == Vec2{} && stick.Length() <= DeadZone;
        if (!resting && !DirectionKeyWentDown()) {
            keyAxis_ = {};
            return;
        }
        desktopLatched_ = false;
    }
    keyAxis_ = {Ramp(keyAxis_.x, target.x, dt), Ramp(keyAxis_.y, target.y, dt)};
    if (held()) return;
    Vec2 raw = keyAxis_ + stick;
    // The game keeps its facing while the stick lies exactly on an axis (as a snapped finger
    // does). A single key or a stick held dead straight would then never turn the character,
    // so desktop input carries a hair of the other axis (a fixed fraction, so the facing does
    // not drift while a key ramps down); snapping, when set, still removes it.
    if (raw.y == 0 && raw.x != 0) raw.y = std::abs(raw.x) * kDesktopAxisHair;
    else if (raw.x == 0 && raw.y != 0) raw.x = std::abs(raw.y) * kDesktopAxisHair;
    Drive(raw);
}

void Joystick::CoveredFromDesktop() {
    keyAxis_ = {};
    if (!held()) Drive({});
}

bool Joystick::DesktopSteering() const { return KeyTarget() != Vec2{} || Input::GamepadStick().Length() > DeadZone; }

void Joystick::RejectWrite(float) { throw ReflectError("the joystick's values are read-only"); }
void Joystick::RejectOffset(Vec2) { throw ReflectError("the joystick's centre follows the finger"); }

void Joystick::Reflect(Type<Joystick>& t) {
    t.field("HandleRange", &Joystick::HandleRange)
        .field("DeadZone", &Joystick::DeadZone)
        .field("Floating", &Joystick::Floating)
        .field("AxisOptions", &Joystick::AxisOptions)
        .field("SnapX", &Joystick::SnapX)
        .field("SnapY", &Joystick::SnapY)
        .field("handleRect", &Joystick::handleRect)
        .field("backgroundColor", &Joystick::backgroundColor)
        .field("handleColor", &Joystick::handleColor)
        .property("Horizontal", &Joystick::Horizontal, &Joystick::RejectWrite)
        .property("Vertical", &Joystick::Vertical, &Joystick::RejectWrite)
        .property("centreOffset", &Joystick::centreOffset, &Joystick::RejectOffset)
        .method("SetZero", &Joystick::SetZero)
        .method("Release", &Joystick::Release)
        .method("ScriptHold", &Joystick::ScriptHold)
        .method("ScriptLift", &Joystick::ScriptLift);
}

SCHILDWACHT_COMPONENT(Joystick);
SCHILDWACHT_COMPONENT(JoystickZone);

}  // namespace engine::ui

namespace engine {

void Codec<ui::AxisOptions>::Read(const json& v, ui::AxisOptions& out, LoadContext&) {
    if (v.is_string())
        for (size_t i = 0; i < std::size(ui::kAxisNames); ++i)
            if (v.get<std::string>() == ui::kAxisNames[i]) {
                out = static_cast<ui::AxisOptions>(i);
                return;
            }
    throw ReflectError("expected \"Both\", \"Horizontal\" or \"Vertical\", got " +
                       (v.is_string() ? "\"" + v.get<std::string>() + "\"" : JsonTypeName(v)));
}

}  // namespace engine
