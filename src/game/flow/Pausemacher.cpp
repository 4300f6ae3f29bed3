/*
 * Checks the key every frame and passes the request on; it touches neither the time scale nor
 * PauseMenu.
 */
#include "game/flow/Pausemacher.h"

#include "engine/platform/DevelopmentPause.h"
#include "engine/platform/Input.h"

namespace game {

void Pausemacher::Update() {
    if (engine::Input::GetKeyDown("P")) engine::development::RequestPause();
}

void Pausemacher::Reflect(engine::Type<Pausemacher>&) {}

}  // namespace game

using game::Pausemacher;
SCHILDWACHT_COMPONENT(Pausemacher);
