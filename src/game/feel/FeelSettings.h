#pragma once
// The player's switches for the feel effects ("screen shake", "flashes"), both on unless
// turned off. They live in a file of our own, settings.json beside the stored preferences
// (the preferences keep exactly their own keys), written crash-safely on every change; with
// the preferences in memory only, so are these. A damaged file is moved aside with one error
// line and the switches start on (a switch that reads well is kept).
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Text.h"

namespace game {

class FeelSettings {
public:
    static bool ScreenShake();
    static bool Flashes();
    static void SetScreenShake(bool on);
    static void SetFlashes(bool on);
    // Forgets what was read, so the next look-up reads the file again (tests, a new data dir).
    static void Reload();
};

// The two switches on a settings panel: each button flips one and its label shows the state.
class FeelSettingsPanel : public engine::Component {
public:
    engine::Ref<engine::ui::Text> shakeLabel;
    engine::Ref<engine::ui::Text> flashesLabel;

    void ToggleScreenShake();
    void ToggleFlashes();

    static void Reflect(engine::Type<FeelSettingsPanel>& t);

private:
    void OnEnable() override;
    void Show();
};

}  // namespace game
