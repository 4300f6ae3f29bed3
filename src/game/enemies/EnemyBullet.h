#pragma once
// A bullet placed by authored data rather than fired by an enemy: it may start flying straight
// down, breaks the player's shield when it strikes it, and ends on any solid contact.
// BounceBullet and DestroyBullet are for animations and scene wiring, called by name.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/player/BulletManager.h"

namespace game {

class EnemyBullet : public engine::Component {
public:
    int ShildLayer = 0;  // layer mask (bit n = layer n) of the shield
    engine::Ref<engine::Rigidbody2D> rb;
    engine::Ref<BulletManager> bulletManager;
    bool haveStartVel = false;

    static constexpr engine::Vec2 kStartVelocity{0, -10};

    static void Reflect(engine::Type<EnemyBullet>& t);

private:
    void Awake() override;
    void OnCollisionEnter(const engine::Collision& other) override;
    void BounceBullet();
    void DestroyBullet();
};

}  // namespace game
