/*
 * Passes the boss's transform and the player's current position to the shared facing helper.
 */
#include "game/boss/BossRotator.h"

#include "engine/World.h"
#include "game/shared/HitScan.h"

namespace game {

// Player must be set before the first Update.
void BossRotator::Rotate() { hitscan::FacePlayer(transform(), Player->transform().position()); }

}  // namespace game

using game::BossRotator;
SCHILDWACHT_COMPONENT(BossRotator);
