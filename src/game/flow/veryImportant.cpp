/*
 * Registers a component whose whole behaviour is one error log call per Update.
 */
#include "game/flow/veryImportant.h"

#include "engine/Reflection.h"
#include "engine/platform/Log.h"

namespace game {

void veryImportant::Update() { engine::log::Error(kLine); }

void veryImportant::Reflect(engine::Type<veryImportant>&) {}

SCHILDWACHT_COMPONENT(veryImportant);

}  // namespace game
