#pragma once
// The bullet of turrets and of the boss's volleys. It breaks the player's shield when it strikes
// it and ends on any solid contact; the damage to the player's body is the player's own rule.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"

namespace game {

class turretBullet : public engine::Component {
public:
    engine::Ref<BulletManager> bulletManager;  // set by the firer
    engine::Ref<LivesManager> livesManager;    // set by the firer; not used by the bullet itself

    static void Reflect(engine::Type<turretBullet>& t);

private:
    void OnCollisionEnter(const engine::Collision& other) override;
};

}  // namespace game
