/*
 * Drives the player through a scripted stick, keys and the dash button, and reads the outcome from
 * the rigid body, the rotation, the trail and the layer collisions. Input sets a smoothed velocity
 * and, unless the stick lies on an axis, the look direction; shots and a dash without stick input
 * follow that look direction. Speed alone decides whether the player counts as fast. Frames and
 * physics steps differ in length, so the tests choose their waits with care, and cases that need
 * an untouched player reload the scene.
 */
#include <cmath>

#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "game/player/BulletManager.h"
#include "game/player/Player_Movement.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::Player_Movement;

namespace {

class PlayerMovement : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("PlayerField.json");
        pm = Get<Player_Movement>("Player");
        rb = Get<engine::Rigidbody2D>("Player");
        Frames(1);
    }
    // In degrees, with 0 facing up, which is why the expected values subtract 90 from the angle of
    // the direction.
    float Facing() const { return Object("Player")->transform().rotation(); }

    Player_Movement* pm = nullptr;
    engine::Rigidbody2D* rb = nullptr;
};

}  // namespace

TEST_F(PlayerMovement, AnyDeflectionGivesFullSpeedInItsDirection) {
    for (Vec2 stick : {Vec2{0.1f, 0.1f}, Vec2{0.5f, 0}, Vec2{-1, 0}, Vec2{0.3f, -0.9f}}) {
        Stick()->ScriptHold(stick);
        // The player is not reset between cases, so this also has to cover the smooth change from
        // the previous direction.
        Seconds(1.5f);
        const Vec2 v = rb->velocity();
        EXPECT_NEAR(v.Length(), pm->MovementSpeed, 0.05f) << stick.x << "," << stick.y;
        // Compares with what the stick reports rather than with the scripted input, so any
        // adjustment made by the stick itself does not matter.
        EXPECT_NEAR(Vec2::Dot(v.Normalized(), Vec2{Stick()->Horizontal(), Stick()->Vertical()}.Normalized()), 1, 1e-3);
    }
}

TEST_F(PlayerMovement, ReleasedStickStopsSmoothlyAndKeepsTheFacing) {
    Stick()->ScriptHold({0.6f, 0.8f});
    Seconds(1);
    const float facing = Facing();
    // The angle of (0.6, 0.8) is about 53.1 degrees, so the facing is about -36.9.
    EXPECT_NEAR(facing, std::atan2(0.8f, 0.6f) * 57.29578f - 90, 0.5f);
    Stick()->ScriptLift();
    Frames(1);
    const float firstStep = rb->velocity().Length();
    EXPECT_GT(firstStep, 0.5f) << "decays, does not stop dead";
    Seconds(2);
    EXPECT_NEAR(rb->velocity().Length(), 0, 0.05f);
    EXPECT_NEAR(Facing(), facing, 1e-3);
}

TEST_F(PlayerMovement, OnAxisStickMovesWithoutTurningAndShotsKeepTheOldFacing) {
    Stick()->ScriptHold({-0.7f, 0.7f});
    Seconds(0.5f);
    // Copied, since the check is that this value survives a second of moving in another direction.
    const Vec2 oldLook = pm->lookDir;
    Stick()->ScriptHold({1, 0});  // exactly on the x axis
    Seconds(1);
    EXPECT_NEAR(rb->velocity().x, pm->MovementSpeed, 0.05f);
    EXPECT_NEAR(pm->lookDir.x, oldLook.x, 1e-5);
    EXPECT_NEAR(pm->lookDir.y, oldLook.y, 1e-5);

    Get<game::BulletManager>("Player")->OnShootButtonClicked();
    engine::GameObject* shot = Object("Player")->Child(1);
    ASSERT_NE(shot, nullptr);
    const Vec2 v = shot->GetComponent<engine::Rigidbody2D>()->velocity();
    EXPECT_NEAR(Vec2::Dot(v.Normalized(), oldLook), 1, 1e-4) << "the shot follows the old facing";
}

// After launch nothing steers the shot, though it is a child of the player: turning and
// walking on (the stick swept round at each rate) leaves its line, heading and speed alone.
TEST_F(PlayerMovement, AShotFliesStraightWhileThePlayerTurnsAndWalks) {
    for (const float degreesPerSecond : {0.0f, 90.0f, -360.0f, 1080.0f}) {
        SCOPED_TRACE(degreesPerSecond);
        TearDown();
        SetUp();
        float angle = 0.3f;  // radians, off the axes the facing ignores
        // Holds the stick at the current angle for one frame and then turns it. At 90 degrees per
        // second, 30 frames turn it by 45 degrees.
        const auto sweep = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                Stick()->ScriptHold({std::cos(angle), std::sin(angle)});
                Frames(1);
                angle += degreesPerSecond / 57.29578f * kFrame;
            }
        };
        // Half a second of walking before the shot, so the player is already moving and turning
        // when it leaves.
        sweep(30);
        Get<game::BulletManager>("Player")->OnShootButtonClicked();
        engine::GameObject* shot = Object("Player")->Child(1);
        ASSERT_NE(shot, nullptr);
        auto* body = shot->GetComponent<engine::Rigidbody2D>();
        const Vec2 launch = shot->transform().position();
        const float heading = shot->transform().rotation();
        const Vec2 v = body->velocity();
        ASSERT_NEAR(v.Length(), Get<game::BulletManager>("Player")->ShootSpeed, 1e-3f);
        const Vec2 along = v.Normalized();
        const Vec2 playerAtLaunch = Object("Player")->transform().position();

        sweep(24);  // 0.4 s, 20 physics steps
        const Vec2 moved = shot->transform().position() - launch;
        // The cross product with a unit vector is the distance from the launch line, and the dot
        // product below it is the distance flown along the line.
        EXPECT_NEAR(moved.x * along.y - moved.y * along.x, 0, 1e-3f) << "off its launch line";
        EXPECT_NEAR(Vec2::Dot(moved, along), v.Length() * 20 * engine::Time::fixedDeltaTime, 1e-2f);
        EXPECT_NEAR(shot->transform().rotation(), heading, 1e-3f);
        EXPECT_NEAR(body->velocity().x, v.x, 1e-3f);
        EXPECT_NEAR(body->velocity().y, v.y, 1e-3f);
        EXPECT_GT(rb->velocity().Length(), 1) << "the player walks on";
        // Checked only for the straight walk. At 1080 degrees per second the stick goes round more
        // than once in 0.4 s, so the player may end close to where it began.
        if (degreesPerSecond == 0) {
            EXPECT_GT((Object("Player")->transform().position() - playerAtLaunch).Length(), 1);
        }
    }
}

// On a desktop a single direction key must still turn the character (and so its shots).
TEST_F(PlayerMovement, ASingleKeyTurnsTheCharacterAlongIt) {
    // A key pointing along an axis must turn the character, unlike a stick held exactly on the
    // axis, which moves it without turning.
    struct Case {
        const char* key;
        Vec2 facing;
    };
    for (const Case& c : {Case{"D", {1, 0}}, Case{"S", {0, -1}}, Case{"Up", {0, 1}}}) {
        engine::Input::SetKey(c.key, true);
        Seconds(0.5f);
        // Released before the next case, or two keys together would give a diagonal.
        engine::Input::SetKey(c.key, false);
        Seconds(0.2f);
        EXPECT_NEAR(Vec2::Dot(pm->lookDir, c.facing), 1, 1e-4) << c.key;
        EXPECT_NEAR(Facing(), std::atan2(c.facing.y, c.facing.x) * 57.29578f - 90, 0.2f) << c.key;
    }
}

TEST_F(PlayerMovement, DashGoesAlongTheStickOrTheLookDirection) {
    struct Case {
        Vec2 stick;
        Vec2 expected;
    };
    // The initial look direction is (-1, 0).
    for (const Case& c : {Case{{0, 0}, {-1, 0}}, Case{{0, 0.4f}, {0, 1}}}) {
        TearDown();
        SetUp();
        // The zero case leaves the stick alone, so the dash has only the look direction to go by.
        if (c.stick.SqrLength() > 0) Stick()->ScriptHold(c.stick);
        Frames(1);
        const Vec2 before = rb->velocity();
        pm->DashButtonClicked();
        Frames(2);  // the force acts in the next physics step
        const Vec2 gained = rb->velocity() - before;
        // The gain must exceed TrailSpeed, so that a dash is enough to count as fast.
        EXPECT_GT(gained.Length(), pm->TrailSpeed) << c.stick.x << "," << c.stick.y;
        EXPECT_NEAR(Vec2::Dot(gained.Normalized(), c.expected), 1, 0.02f);
        EXPECT_EQ(Plays("PlayerDash"), 1);
    }
}

TEST_F(PlayerMovement, DashDuringCooldownIsSilentAndDoesNothing) {
    pm->DashButtonClicked();
    // Still inside the cooldown, so the second press must add neither sound nor speed.
    Seconds(0.4f);
    const Vec2 v = rb->velocity();
    pm->DashButtonClicked();
    Frames(2);
    EXPECT_EQ(Plays("PlayerDash"), 1);
    EXPECT_LE(rb->velocity().Length(), v.Length() + 1e-3f);
    // Tinted by hand, so that the reset to white can be seen.
    Get<engine::SpriteRenderer>("Player")->color = {1, 0, 0, 1};
    Seconds(pm->DashCooldown);
    EXPECT_EQ(Get<engine::SpriteRenderer>("Player")->color, engine::Color::White()) << "tint reset as the cooldown ends";
    pm->DashButtonClicked();
    EXPECT_EQ(Plays("PlayerDash"), 2);
}

TEST_F(PlayerMovement, SpeedAtTrailSpeedCountsAsFast) {
    struct Case {
        float speed;
        bool fast;
    };
    // The limit itself counts as fast. The order goes fast, slow, fast, so both switching on and
    // switching off are covered.
    for (const Case& c : {Case{pm->TrailSpeed, true}, Case{pm->TrailSpeed - 0.01f, false}, Case{pm->TrailSpeed + 5, true}}) {
        rb->SetVelocity({0, c.speed});
        world->Frame(0.001f);  // no physics step: the frame sees exactly this speed
        EXPECT_EQ(Get<engine::TrailRenderer>("Player")->emitting, c.fast) << c.speed;
        // While fast, layers 7 and 3 both ignore layer 9, which the health tests use for enemy
        // bullets.
        EXPECT_EQ(engine::Physics2D::GetIgnoreLayerCollision(7, 9), c.fast);
        EXPECT_EQ(engine::Physics2D::GetIgnoreLayerCollision(3, 9), c.fast);
    }
}

TEST_F(PlayerMovement, WithoutControlNothingIsReadTurnedOrChecked) {
    // Makes the player fast first, so that the trail and the ignored collisions are on when
    // control is taken away. They then stay on although the velocity drops to zero, because the
    // speed is no longer checked.
    rb->SetVelocity({0, pm->TrailSpeed + 1});
    world->Frame(0.001f);
    ASSERT_TRUE(Get<engine::TrailRenderer>("Player")->emitting);
    pm->SetPlayerControl(false);
    const float facing = Facing();
    Stick()->ScriptHold({0.5f, 0.5f});
    Seconds(0.5f);
    EXPECT_EQ(pm->movement, Vec2(0, 0));
    EXPECT_NEAR(rb->velocity().Length(), 0, 1e-4);
    EXPECT_NEAR(Facing(), facing, 1e-4);
    EXPECT_TRUE(Get<engine::TrailRenderer>("Player")->emitting) << "trail keeps its last state";
    EXPECT_TRUE(engine::Physics2D::GetIgnoreLayerCollision(7, 9));
    pm->DashButtonClicked();
    EXPECT_EQ(Plays("PlayerDash"), 1) << "the dash button still works";
}

class PlayerInMainMenu : public testing_support::GameFixture {
protected:
    // The same player scene, loaded with 0 as the second argument, which makes it count as the
    // main menu.
    void SetUp() override { Load("PlayerField.json", 0); }
};

TEST_F(PlayerInMainMenu, TheCharacterNeverMovesOrFires) {
    Frames(1);
    Stick()->ScriptHold({1, 1});
    Frames(60);
    EXPECT_NEAR(Get<engine::Rigidbody2D>("Player")->velocity().Length(), 0, 1e-5);
    Get<game::BulletManager>("Player")->OnShootButtonClicked();
    // Firing spends the shield, so a shield that is still there shows that no shot was made.
    EXPECT_TRUE(Get<game::BulletManager>("Player")->hasShield) << "no shot in the main menu";
}
