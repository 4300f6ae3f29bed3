#pragma once
// Puts the player's touch settings on the controls of the player's interface: a floating or a
// fixed joystick, its dead zone, and the left-handed layout (the interface mirrored: joystick
// on the right, buttons on the left, the HUD the other way round). Read every frame, so a
// change on the pause panel is there when play resumes.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Joystick.h"

namespace game {

class TouchLayout : public engine::Component {
public:
    engine::Ref<engine::ui::Joystick> joystick;

    bool mirrored() const { return mirrored_; }

    static void Reflect(engine::Type<TouchLayout>& t);

private:
    void Start() override { Apply(); }
    void Update() override { Apply(); }
    void Apply();

    bool mirrored_ = false;
};

}  // namespace game
