#pragma once
// Turns the boss to face the player every frame, with the sniper's turn: its down axis, where
// its face and eyes are drawn, points at the player.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class BossRotator : public engine::Component {
public:
    engine::Ref<engine::GameObject> Player;

    static void Reflect(engine::Type<BossRotator>& t) { t.field("Player", &BossRotator::Player); }

private:
    void Update() override { Rotate(); }
    void Rotate();
};

}  // namespace game
