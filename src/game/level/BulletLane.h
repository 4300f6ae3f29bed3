#pragma once
// A curtain of enemy bullets across a corridor, for the first level's dash lesson: from its own
// position it sends one turret bullet along `direction` every `interval` seconds of game time,
// first after `phase`. It is no enemy: it counts into no room and cannot be shot.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Prefab.h"
#include "engine/Reflection.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"

namespace game {

class BulletLane : public engine::Component {
public:
    engine::Prefab bulletPrefab;  // carries turretBullet and a Rigidbody2D, on layer 9
    float interval = 0.5f;
    float phase = 0;
    float speed = 8;
    engine::Vec2 direction{0, -1};
    engine::Ref<BulletManager> bulletManager;  // handed to every bullet, as a turret does
    engine::Ref<LivesManager> livesManager;

    static void Reflect(engine::Type<BulletLane>& t);

private:
    void Start() override;
    void Update() override;
    void Fire();

    float countdown_ = 0;
};

}  // namespace game
