#include "game/flow/DiedMenu.h"

using game::DiedMenu;
SCHILDWACHT_COMPONENT(DiedMenu);
