/*
 * Each frame adds the joystick's axes times speed and frame time to the position: 0.5 at speed 4
 * gives 2 units per second.
 */
#include "engine/ui/JoystickMover.h"

#include "engine/Time.h"

namespace engine::ui {

void JoystickMover::Update() {
    const Vec2 d{joystick->Horizontal(), joystick->Vertical()};
    transform().SetPosition(transform().position() + d * (speed * Time::deltaTime));
}

}  // namespace engine::ui

using engine::ui::JoystickMover;
SCHILDWACHT_COMPONENT(JoystickMover);
