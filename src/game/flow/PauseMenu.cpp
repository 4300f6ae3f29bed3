/*
 * Opening and closing swap the same two UI objects and set the global time scale.
 */
#include "game/flow/PauseMenu.h"

#include "engine/Time.h"
#include "game/services/Audio_Manager.h"

namespace game {

// Silent on opening; the label first, so the panel never shows a stale difficulty.
void PauseMenu::OpenPauseMenu() {
    settingsScript->SetDifficultyOnPause();
    PlayerUI->SetActive(false);
    PauseUI->SetActive(true);
    // Stays 0 until other code writes it: ClosePauseMenu does, and so do Levelloader's
    // transitions, but DiedMenu's restart does not.
    engine::Time::timeScale = 0;
}

void PauseMenu::ClosePauseMenu() {
    PlaySound("ButtonPress");
    PlayerUI->SetActive(true);
    PauseUI->SetActive(false);
    // Sets 1 outright; a different scale in force before the pause is not restored.
    engine::Time::timeScale = 1;
}

void PauseMenu::Reflect(engine::Type<PauseMenu>& t) {
    t.field("PlayerUI", &PauseMenu::PlayerUI)
        .field("PauseUI", &PauseMenu::PauseUI)
        .field("settingsScript", &PauseMenu::settingsScript);
    t.method("OpenPauseMenu", &PauseMenu::OpenPauseMenu).method("ClosePauseMenu", &PauseMenu::ClosePauseMenu);
}

}  // namespace game

using game::PauseMenu;
SCHILDWACHT_COMPONENT(PauseMenu);
