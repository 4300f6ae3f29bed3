#include "game/level/HintZone.h"

#include <cmath>

#include "game/player/Player_Movement.h"

namespace game {

// The edges count as inside: with a size of 4 by 4, a player exactly 2 units away on x is still
// in.
bool HintZone::Contains(engine::Vec2 p) const {
    const engine::Vec2 c = transform().position();
    return std::abs(p.x - c.x) <= size.x / 2 && std::abs(p.y - c.y) <= size.y / 2;
}

// Settles the hint's state at once, whatever the scene left it in.
void HintZone::Start() { Update(); }

void HintZone::Update() {
    engine::GameObject* h = hint.get();
    const engine::Transform* p = player.get();
    if (!h) return;
    // Not during the camera sequences or the shield's pull: the player reads hints while playing.
    const auto* movement = p ? p->gameObject().GetComponent<Player_Movement>() : nullptr;
    const engine::GameObject* first = after.get();
    const bool show = p && Contains(p->position()) && (!movement || movement->HasPlayerControl) &&
                      !(first && first->activeInHierarchy());
    if (h->activeSelf() != show) h->SetActive(show);
}

void HintZone::Reflect(engine::Type<HintZone>& t) {
    t.field("player", &HintZone::player).field("size", &HintZone::size).field("hint", &HintZone::hint)
        .field("after", &HintZone::after);
}

}  // namespace game

using game::HintZone;
SCHILDWACHT_COMPONENT(HintZone);
