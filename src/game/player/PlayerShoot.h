#pragma once
// The player's projectile: flies with its launch velocity under physics; what its trigger
// meets is handled by PlayerBullet on the same template.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class Player_Movement;
class BulletManager;

class PlayerShoot : public engine::Component {
public:
    // A solid contact with an object whose layer number equals this value ends the flight.
    int BulletLayer = 6;
    // Seconds the projectile lives, handed to Destroy_PewPew_Time when it first becomes active;
    // 0 or less: no lifetime.
    float lifetime = 3;

    void Destroy_PewPew_Time(float time);

    static void Reflect(engine::Type<PlayerShoot>& t);

private:
    void Start() override;
    void OnCollisionEnter(const engine::Collision& other) override;

    engine::Ref<Player_Movement> player_Movement;
    engine::Ref<BulletManager> bulletManager;
};

}  // namespace game
