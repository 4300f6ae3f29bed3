/*
 * Fires the player's projectile down a lane and checks what it destroys, what stops it and how
 * much health it takes. Targets are bare colliders on a chosen layer, or bomb bugs kept asleep, so
 * the shot's position follows from its constant speed and waits can be computed from distances.
 * Outcomes are read through Ref handles, which turn false once their object is destroyed.
 */
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/boss/BossLives.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/enemies/EnemyLives.h"
#include "game/enemies/PlayerBullet.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::EnemyLives;

namespace {

// Shots along the line y = -6, below the wall, flying in +x from x = -10.
class PlayerShot : public testing_support::GameFixture {
protected:
    static constexpr float kLaneY = -6;
    static constexpr float kSpeed = 16;

    void SetUp() override {
        Load("Enemies1Field.json");
        Frames(1);
    }
    engine::GameObject* Fire(float damage = 25) {
        engine::GameObject* shot = world->Instantiate("PlayerProjectile", {-10, kLaneY});
        shot->GetComponent<game::PlayerBullet>()->damage = damage;
        shot->GetComponent<engine::Rigidbody2D>()->SetVelocity({kSpeed, 0});
        return shot;
    }
    // A fixed collider on the lane at x on the given layer.
    engine::GameObject* Target(float x, int layer) {
        engine::GameObject* o = world->CreateObject("Target");
        // Held inactive so that callers can add components and set fields before the object
        // starts; they have to call SetActive(true) themselves.
        o->SetActive(false);
        o->layer = layer;
        o->transform().SetPosition({x, kLaneY});
        o->AddComponent<engine::CircleCollider>()->radius = 0.2f;
        return o;
    }
    // A sleeping bomb bug on the lane, sturdy enough to take several shots.
    EnemyLives* Enemy(float x) {
        engine::GameObject* o = world->Instantiate("BombBug", {x, kLaneY});
        auto* ai = o->GetComponent<game::EnemyAiMovement>();
        ai->Player = &Object("Player")->transform();
        ai->enemyActive = false;
        auto* lives = o->GetComponent<EnemyLives>();
        // One hit of the default 25 leaves 75, so the bug stays in the world to be read
        // afterwards.
        lives->myLives = 100;
        return lives;
    }
    // Seconds of flight until the shot's centre reaches x.
    static float FlightTo(float x) { return (x + 10) / kSpeed; }
};

}  // namespace

TEST_F(PlayerShot, TheTouchedLayerDecides) {
    struct Case {
        const char* what;
        int layer;
        bool shotFliesOn;
        bool targetDestroyed;
    };
    for (const Case& c : {Case{"wall", 6, false, false}, Case{"enemy bullet", 9, true, true},
                          Case{"boss", 11, false, false}, Case{"player", 7, true, false}, Case{"shield", 3, true, false},
                          Case{"pickup", 12, true, false}}) {
        SCOPED_TRACE(c.what);
        // Rebuilds the scene for each case, since the last target and shot may still be there. The
        // body must end with a scene set up, because GoogleTest calls TearDown once more after the
        // test.
        TearDown();
        SetUp();
        engine::GameObject* t = Target(-6, c.layer);
        auto* boss = c.layer == 11 ? t->AddComponent<game::BossLives>() : nullptr;
        // With damage 7, subtracting the shot's damage would leave 18; the expected 24 tells the
        // two rules apart.
        if (boss) boss->totalLives = 25;
        t->SetActive(true);
        engine::Ref<engine::GameObject> target = t, shot = Fire(/*damage*/ 7);
        // 0.25 s to reach x = -6 plus 0.15 s: a shot that was not stopped is then at -10 + 0.4 *
        // 16 = -3.6.
        Seconds(FlightTo(-6) + 0.15f);
        EXPECT_EQ(static_cast<bool>(shot), c.shotFliesOn);
        EXPECT_EQ(!target, c.targetDestroyed);
        if (shot) {
            EXPECT_GT(shot->transform().position().x, -5) << "and flies on past it";
        }
        if (boss) {
            EXPECT_FLOAT_EQ(boss->totalLives, 24) << "one point per shot, whatever its damage";
        }
    }
}

TEST_F(PlayerShot, LivesATenthOfASecondAfterAnEnemyHitAndHitsASecondOneMeanwhile) {
    // 0.8 units apart: 0.05 s of flight; the third is 0.2 s behind the first.
    EnemyLives* first = Enemy(-6);
    EnemyLives* second = Enemy(-5.2f);
    EnemyLives* third = Enemy(-2.8f);
    engine::Ref<engine::GameObject> shot = Fire(25);
    float hitAt = -1;
    // Stops when the shot is gone, so Time::time afterwards is the moment it vanished, to within a
    // frame.
    for (int i = 0; i < 60 && shot; ++i) {
        Frames(1);
        if (hitAt < 0 && first->myLives < 100) hitAt = static_cast<float>(engine::Time::time);
    }
    ASSERT_GE(hitAt, 0) << "the first enemy was never hit";
    EXPECT_FALSE(shot);
    EXPECT_NEAR(static_cast<float>(engine::Time::time) - hitAt, 0.1f, 0.02f) << "gone 0.1 s after the first hit";
    EXPECT_FLOAT_EQ(first->myLives, 75);
    EXPECT_FLOAT_EQ(second->myLives, 75) << "the full damage again";
    EXPECT_FLOAT_EQ(third->myLives, 100) << "out of reach in that time";
}

TEST_F(PlayerShot, ShootsDownSeveralEnemyBulletsInARow) {
    std::vector<engine::Ref<engine::GameObject>> bullets;
    for (float x : {-7.0f, -6.0f, -5.0f, -4.0f}) {
        engine::GameObject* b = Target(x, 9);
        b->SetActive(true);
        bullets.emplace_back(b);
    }
    engine::Ref<engine::GameObject> shot = Fire();
    // The first bullet is met after about 0.19 s and the last after 0.375 s, further apart than
    // the 0.1 s a shot has left after an enemy hit, so bullets must not start that countdown. At
    // 0.475 s the shot is near -2.4.
    Seconds(FlightTo(-4) + 0.1f);
    for (const auto& b : bullets) EXPECT_FALSE(b);
    ASSERT_TRUE(shot);
    EXPECT_GT(shot->transform().position().x, -3.5f);
}
