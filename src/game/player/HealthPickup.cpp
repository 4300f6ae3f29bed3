#include "game/player/HealthPickup.h"

#include <stdexcept>

#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/player/LivesManager.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Difficulty.h"
#include "game/shared/Layers.h"

namespace game {

void HealthPickup::Update() { ReadDifficulty(); }

void HealthPickup::ReadDifficulty() {
    SelectByDifficulty(engine::PlayerPrefs::GetInt(kDifficultyKey), pickupHealthRegeneration, simpleHealthRegeneration,
                       normalHealthRegeneration, nightmareHealthRegeneration);
}

void HealthPickup::OnTriggerEnter(const engine::Collision& other) {
    if (other.layer != layers::Player) return;  // the shield, shots and enemies leave it lying
    if (pendingDestroy()) return;               // already collected in this step
    LivesManager* lives = engine::FindFirst<LivesManager>();
    if (!lives) throw std::runtime_error("no LivesManager to heal");
    // Contacts come before this frame's Update: the difficulty in force now decides.
    ReadDifficulty();
    lives->ChangePlayerLives(pickupHealthRegeneration);
    PlaySound("PickupSound");
    engine::Destroy(&gameObject());
}

}  // namespace game

using game::HealthPickup;
SCHILDWACHT_COMPONENT(HealthPickup);
