#pragma once
// The pause menu inside a level: hides the play controls, shows the pause panel with the
// stored difficulty and holds game time until it is closed.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "game/flow/SettingsManager.h"

namespace game {

class PauseMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> PlayerUI;
    engine::Ref<engine::GameObject> PauseUI;
    engine::Ref<SettingsManager> settingsScript;

    void OpenPauseMenu();
    void ClosePauseMenu();

    static void Reflect(engine::Type<PauseMenu>& t);
};

}  // namespace game
