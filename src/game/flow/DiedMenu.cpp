/*
 * Switches one panel on and off and reloads the active scene. The three actions are also reflected
 * by name, so renaming one means changing its string and whatever refers to it.
 */
#include "game/flow/DiedMenu.h"

#include "engine/World.h"

namespace game {

void DiedMenu::PlayerDied() { DiedPanel->SetActive(true); }

void DiedMenu::PlayerDochNichtDed() { DiedPanel->SetActive(false); }

void DiedMenu::LevelRestart() { world().ReloadScene(); }

void DiedMenu::Reflect(engine::Type<DiedMenu>& t) {
    t.field("DiedPanel", &DiedMenu::DiedPanel);
    t.method("PlayerDied", &DiedMenu::PlayerDied)
        .method("PlayerDochNichtDed", &DiedMenu::PlayerDochNichtDed)
        .method("LevelRestart", &DiedMenu::LevelRestart);
}

}  // namespace game

using game::DiedMenu;
SCHILDWACHT_COMPONENT(DiedMenu);
