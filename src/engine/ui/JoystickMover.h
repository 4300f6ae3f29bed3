#pragma once
// Moves its object by an on-screen joystick's values (world units per second at full
// deflection). Used by the front-end demo; the player has its own movement.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Joystick.h"

namespace engine::ui {

class JoystickMover : public Component {
public:
    Ref<Joystick> joystick;
    float speed = 4;

    void SetSpeed(float s) { speed = s; }

    static void Reflect(Type<JoystickMover>& t) {
        t.field("joystick", &JoystickMover::joystick).field("speed", &JoystickMover::speed);
        t.method("SetSpeed", &JoystickMover::SetSpeed);
    }

private:
    void Update() override;
};

}  // namespace engine::ui
