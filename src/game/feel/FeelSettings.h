#pragma once
// The player's feel settings: the switches for the feel effects ("screen shake", "flashes"),
// both on unless turned off, and how the touch controls sit under the thumbs: a floating or a
// fixed joystick (floating unless set), its dead zone (a fraction of its radius, 0.1 unless
// set) and the left-handed layout (off unless set). They live in a file of our own,
// settings.json beside the stored preferences (the preferences keep exactly their own keys),
// written crash-safely on every change; with the preferences in memory only, so are these. A
// damaged file is moved aside with one error line and the settings take their defaults (a
// setting that reads well is kept).
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Text.h"

namespace game {

class FeelSettings {
public:
    static constexpr float kDefaultDeadZone = 0.1f;
    static constexpr float kMaxDeadZone = 0.5f;

    static bool ScreenShake();
    static bool Flashes();
    static bool FloatingJoystick();
    static float DeadZone();
    static bool LeftHanded();
    static void SetScreenShake(bool on);
    static void SetFlashes(bool on);
    static void SetFloatingJoystick(bool on);
    static void SetDeadZone(float fraction);  // clamped to 0..kMaxDeadZone
    static void SetLeftHanded(bool on);
    // Forgets what was read, so the next look-up reads the file again (tests, a new data dir).
    static void Reload();
};

// The settings on a settings panel: each button flips or steps one and its label shows the
// state. The dead zone steps by 5 % up to 25 % and then back to none.
class FeelSettingsPanel : public engine::Component {
public:
    engine::Ref<engine::ui::Text> shakeLabel;
    engine::Ref<engine::ui::Text> flashesLabel;
    engine::Ref<engine::ui::Text> joystickLabel;
    engine::Ref<engine::ui::Text> deadZoneLabel;
    engine::Ref<engine::ui::Text> handLabel;

    void ToggleScreenShake();
    void ToggleFlashes();
    void ToggleJoystick();
    void StepDeadZone();
    void ToggleLeftHanded();

    static void Reflect(engine::Type<FeelSettingsPanel>& t);

private:
    void OnEnable() override;
    void Show();
};

}  // namespace game
