#include "game/feel/TouchLayout.h"

#include "engine/ui/Mirror.h"
#include "game/feel/FeelSettings.h"

namespace game {

void TouchLayout::Apply() {
    if (engine::ui::Joystick* j = joystick.get()) {
        // The settings change on panels that hide the controls, so no finger is on the stick
        // then; a scripted one (a replay) keeps its hold from the first frame on.
        j->Floating = FeelSettings::FloatingJoystick();
        j->DeadZone = FeelSettings::DeadZone();
    }
    if (FeelSettings::LeftHanded() != mirrored_) {
        engine::ui::MirrorHorizontally(gameObject());
        mirrored_ = !mirrored_;
    }
}

void TouchLayout::Reflect(engine::Type<TouchLayout>& t) {
    t.field("joystick", &TouchLayout::joystick);
}

}  // namespace game

using game::TouchLayout;
SCHILDWACHT_COMPONENT(TouchLayout);
