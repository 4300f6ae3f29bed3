#include "game/boss/BossLives.h"

namespace game {

void BossLives::DamageBoss() { totalLives -= 1; }

}  // namespace game

using game::BossLives;
SCHILDWACHT_COMPONENT(BossLives);
