/*
 * Passes Image and Panel, defined in the header, to the component macro.
 */
#include "engine/ui/Image.h"

namespace engine::ui {

SCHILDWACHT_COMPONENT(Image);
SCHILDWACHT_COMPONENT(Panel);

}  // namespace engine::ui
