#pragma once
// What the player's projectile does to what its trigger area meets, decided by the layer of
// the touched object: walls end it, enemy bullets are shot down, the boss loses one point and
// ordinary enemies take its damage.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class PlayerBullet : public engine::Component {
public:
    float damage = 0;

    static void Reflect(engine::Type<PlayerBullet>& t);

private:
    void OnTriggerEnter(const engine::Collision& other) override;
};

}  // namespace game
