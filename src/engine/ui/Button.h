#pragma once
// A button: a press that starts and ends inside it clicks it; so does its key or gamepad
// button. A click calls the bindings of onClick. The Image on the same object (if any) is
// tinted by the button's state; without one the button draws a plain grey rectangle.
#include <functional>
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/platform/Input.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/UIEvent.h"

namespace engine {

// Written by name in scenes ("A", "B", "Start", ...); null for none.
template <>
struct Codec<std::optional<GamepadButton>> {
    static constexpr const char* name = "gamepad button (\"A\", \"B\", \"X\", \"Y\", \"Start\", \"Back\", ...) or null";
    static void Read(const json& v, std::optional<GamepadButton>& out, LoadContext&);
    static json Write(const std::optional<GamepadButton>& b) { return b ? json(GamepadButtonName(*b)) : json(nullptr); }
};

}  // namespace engine

namespace engine::ui {

class Button : public Component, public PointerTarget {
public:
    UIEvent onClick;
    std::string key;                            // SDL key name ("Space", "Left Shift", "Escape"); empty: none
    std::optional<GamepadButton> gamepadButton;  // none by default
    bool interactable = true;
    Color normalColor = Color::White();
    Color pressedColor{200.0f / 255, 200.0f / 255, 200.0f / 255, 1};
    Color disabledColor{200.0f / 255, 200.0f / 255, 200.0f / 255, 128.0f / 255};

    // A completed press: calls onClick when the button is active and interactable.
    bool Click();
    // Told of every completed click before its bindings run (a replay recorder listens here).
    static inline std::function<void(Button&)> clicked;
    // A pointer holds it and is over it.
    bool pressed() const { return pointer_ >= 0 && over_; }
    Color tint() const { return !interactable ? disabledColor : pressed() ? pressedColor : normalColor; }

    bool AcceptsPointer() const override { return interactable; }
    void OnPointerDown(const Pointer& p, const Placement& at) override;
    void OnPointerMove(const Pointer& p, const Placement& at) override;
    void OnPointerUp(const Pointer& p, const Placement& at) override;

    static void Reflect(Type<Button>& t);

private:
    void OnDisable() override { pointer_ = -1; }

    int pointer_ = -1;
    bool over_ = false;
};

}  // namespace engine::ui
