/*
 * Turns pointer events into clicks and reads gamepad button names from data. A press claims the
 * button for one pointer, moves track whether that pointer is still over it, and the release frees
 * it and may click. Click itself decides whether the button may act.
 */
#include "engine/ui/Button.h"

#include "engine/World.h"

namespace engine {

void Codec<std::optional<GamepadButton>>::Read(const json& v, std::optional<GamepadButton>& out, LoadContext&) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (v.is_string()) {
        // An unknown name throws before out is assigned, so the previous choice stays.
        if (auto b = GamepadButtonFromName(v.get<std::string>())) {
            out = b;
            return;
        }
        throw ReflectError("no gamepad button \"" + v.get<std::string>() +
                           "\" (A, B, X, Y, Start, Back, LeftShoulder, RightShoulder)");
    }
    throw ReflectError("expected a gamepad button name, got " + JsonTypeName(v));
}

}  // namespace engine

namespace engine::ui {

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    if (clicked) clicked(*this);
    onClick.Invoke(world(), "onClick of Button on '" + gameObject().Path() + "'");
    return true;
}

void Button::OnPointerDown(const Pointer& p, const Placement& at) {
    if (pointer_ >= 0) return;  // one finger per button
    pointer_ = p.id;
    over_ = at.screen.Contains(p.position);
}

void Button::OnPointerMove(const Pointer& p, const Placement& at) {
    if (p.id == pointer_) over_ = at.screen.Contains(p.position);
}

void Button::OnPointerUp(const Pointer& p, const Placement& at) {
    // Ignores other fingers, and also the release of a press that OnDisable has already dropped.
    if (p.id != pointer_) return;
    // Freed before Click, so the bindings already see the button as not pressed.
    pointer_ = -1;
    if (at.screen.Contains(p.position)) Click();
}

void Button::Reflect(Type<Button>& t) {
    t.field("onClick", &Button::onClick)
        .field("key", &Button::key)
        .field("gamepadButton", &Button::gamepadButton)
        .field("interactable", &Button::interactable)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor)
        .method("Click", &Button::Click);
}

SCHILDWACHT_COMPONENT(Button);

}  // namespace engine::ui
