#pragma once
// An on-screen hint that names the control the player is using: the Text on the same object
// shows `touch`, `keyboard` or `gamepad` by the last input device (an empty one falls back to
// the touch text), so "Tap FIRE" becomes "Press Space" or "Press A" at the first key or button.
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/platform/Input.h"

namespace engine::ui {

class InputHint : public Component {
public:
    std::string touch;
    std::string keyboard;
    std::string gamepad;

    // The text for a device, as shown.
    const std::string& TextFor(InputDevice d) const;

    static void Reflect(Type<InputHint>& t);

private:
    void Update() override;
};

}  // namespace engine::ui
