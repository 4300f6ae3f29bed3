/*
 * Registers the component with an empty reflection, having nothing to expose.
 */
#include "game/flow/BACKUP.h"

#include "engine/Reflection.h"

namespace game {

void BACKUP::Reflect(engine::Type<BACKUP>&) {}

SCHILDWACHT_COMPONENT(BACKUP);

}  // namespace game
