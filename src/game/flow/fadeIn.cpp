/*
 * Registers a component that adds no fields, methods or per-frame work.
 */
#include "game/flow/fadeIn.h"

#include "engine/Reflection.h"

namespace game {

void fadeIn::Reflect(engine::Type<fadeIn>&) {}

SCHILDWACHT_COMPONENT(fadeIn);

}  // namespace game
