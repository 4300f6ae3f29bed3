#include "game/boss/BossLives.h"

using game::BossLives;
SCHILDWACHT_COMPONENT(BossLives);
