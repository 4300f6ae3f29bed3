/*
 * Checks how an enemy bullet starts, bounces and ends. Make builds a bullet from the template and
 * wakes it once its start option is set; the tests then steer it through its rigid body, or call
 * its methods by name through reflection. Hits are judged by whether the bullet is gone and
 * whether the player's BulletManager still has its shield.
 */
#include "engine/Reflection.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/EnemyBullet.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"
#include "support/GameFixture.h"

using engine::Vec2;

namespace {

class EnemyBulletField : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Enemies2Field.json");
        bullets = Get<game::BulletManager>("Player");
        Frames(1);
    }
    // A copy of the template, woken with or without its start velocity.
    engine::GameObject* Make(Vec2 at, bool startVelocity) {
        engine::GameObject* holder = world->CreateObject("Holder");
        // Under an inactive holder the new bullet stays asleep, so haveStartVel is in place before
        // its start code runs. It is detached before being switched on and so does not depend on
        // the holder.
        holder->SetActive(false);
        engine::GameObject* b = world->Instantiate("EnemyBullet", at, holder);
        b->GetComponent<game::EnemyBullet>()->haveStartVel = startVelocity;
        b->SetParent(nullptr);
        holder->SetActive(true);
        b->SetActive(true);
        return b;
    }
    Vec2 Velocity(engine::GameObject* b) const { return b->GetComponent<engine::Rigidbody2D>()->velocity(); }

    game::BulletManager* bullets = nullptr;
};

}  // namespace

TEST_F(EnemyBulletField, StartsStraightDownOnlyWhenAskedAndBouncingTwiceRestoresTheVelocity) {
    engine::GameObject* falling = Make({0, 5}, true);
    engine::GameObject* still = Make({2, 5}, false);
    Frames(1);
    EXPECT_EQ(Velocity(falling), Vec2(0, -10));
    EXPECT_EQ(Velocity(still), Vec2(0, 0));

    auto* body = falling->GetComponent<engine::Rigidbody2D>();
    body->SetVelocity({3, -4});
    auto* component = falling->GetComponent<game::EnemyBullet>();
    // A bounce negates both components, (3, -4) to (-3, 4), so a second one gives back the first
    // velocity.
    engine::CallMethod(*component, "BounceBullet", {});
    EXPECT_EQ(Velocity(falling), Vec2(-3, 4));
    engine::CallMethod(*component, "BounceBullet", {});
    EXPECT_EQ(Velocity(falling), Vec2(3, -4));

    engine::CallMethod(*still->GetComponent<game::EnemyBullet>(), "DestroyBullet", {});
    EXPECT_TRUE(still->pendingDestroy()) << "at once";
}

// Its shield mask names layer 3: the shield breaks on that layer alone, and every solid contact
// ends the bullet.
TEST_F(EnemyBulletField, OnlyTheShieldLayerBreaksTheShieldAndAnyContactEndsTheBullet) {
    enum Target { Wall, Body, Shield };
    // The scene is not reloaded between targets, so Shield comes last: once broken, the shield
    // would be missing for the others.
    for (Target t : {Wall, Body, Shield}) {
        const Vec2 player = Object("Player")->transform().position();
        const Vec2 shield = Object("Player/Shield")->transform().position();
        const Vec2 out = (shield - player).Normalized();
        // The body is approached from the side away from the shield, and the shield from outside,
        // each 3 units off. At 12 units per second the bullet covers 7.2 units in the 0.6 s below.
        const Vec2 from = t == Wall ? Vec2{10, 0} : t == Body ? player - out * 3 : shield + out * 3;
        const Vec2 towards = t == Wall ? Vec2{20, 0} : t == Body ? player : shield;
        engine::Ref<engine::GameObject> b = Make(from, false);
        b->GetComponent<engine::Rigidbody2D>()->SetVelocity((towards - from).Normalized() * 12);
        Seconds(0.6f);
        EXPECT_FALSE(b) << "target " << t;
        EXPECT_EQ(bullets->hasShield, t != Shield) << "target " << t;
    }
}
