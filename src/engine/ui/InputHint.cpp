/*
 * Update overwrites the sibling Text every frame, so a string set there by other code lasts only
 * until the next Update.
 */
#include "engine/ui/InputHint.h"

#include "engine/platform/Input.h"
#include "engine/ui/Text.h"

namespace engine::ui {

const std::string& InputHint::TextFor(InputDevice d) const {
    const std::string& t = d == InputDevice::Keyboard ? keyboard : d == InputDevice::Gamepad ? gamepad : touch;
    // With both the device's string and touch empty, the hint is blank.
    return t.empty() ? touch : t;
}

void InputHint::Update() {
    if (Text* text = GetComponent<Text>()) text->text = TextFor(Input::LastDevice());
}

void InputHint::Reflect(Type<InputHint>& t) {
    t.field("touch", &InputHint::touch).field("keyboard", &InputHint::keyboard).field("gamepad", &InputHint::gamepad);
}

}  // namespace engine::ui

using engine::ui::InputHint;
SCHILDWACHT_COMPONENT(InputHint);
