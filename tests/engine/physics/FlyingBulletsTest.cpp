// Bullets whose only collider is one solid circle fly outside Box2D's world: the bridge moves
// them and sweeps them against what Box2D holds. Whatever a bullet strikes it must hear of, at
// every speed and angle the levels use, without passing through it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsTestKit.h"

using namespace engine;
using namespace physics_test;

namespace {

// What a bullet struck; kept by the test, since the bullet goes.
struct FlightRecord {
    std::vector<std::string> struck;
    std::vector<int> layers;
    Vec2 at{};
    bool gone = false;
};

// Vanishes on whatever it strikes, as the game's bullets do, and notes where that was.
class Vanish : public Component {
public:
    std::shared_ptr<FlightRecord> record = std::make_shared<FlightRecord>();

    void OnCollisionEnter(const Collision& c) override {
        record->struck.push_back(c.gameObject ? c.gameObject->name() : "?");
        record->layers.push_back(c.layer);
        if (!record->gone) record->at = transform().position();
        record->gone = true;
        Destroy(&gameObject());
    }
};

struct FlyingShot {
    Rigidbody2D* rb;  // only while the bullet lives
    std::shared_ptr<FlightRecord> log;
};

FlyingShot FlyingBullet(World& w, const std::string& name, Vec2 at, Vec2 velocity, int layer = 9, float radius = 0.15f) {
    GameObject* o = Asleep(w, name, at, layer);
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->bullet = true;
    rb->mass = 0.1f;
    rb->freezeRotation = true;
    o->AddComponent<CircleCollider>()->radius = radius;
    auto log = o->AddComponent<Vanish>()->record;
    rb->SetVelocity(velocity);
    o->SetActive(true);
    return {rb, log};
}

// The player as the game builds it: a ball on layer 7 with the shield, a child circle on layer 3
// above it that joins the player's body.
Rigidbody2D* Player(World& w, Vec2 at) {
    GameObject* p = Asleep(w, "Player", at, 7);
    auto* rb = p->AddComponent<Rigidbody2D>();
    rb->freezeRotation = true;
    p->AddComponent<CircleCollider>()->radius = 0.42f;
    GameObject* shield = Asleep(w, "Shield", {0, 0.62f}, 3, p);
    shield->AddComponent<CircleCollider>()->radius = 0.3f;
    shield->SetActive(true);
    p->SetActive(true);
    return rb;
}

Vec2 Dir(float degrees) { return {std::cos(degrees * kDeg2Rad), std::sin(degrees * kDeg2Rad)}; }

TEST(FlyingBullets, NothingIsPassedThroughAtAnySpeedOrAngle) {
    // 7 and 8 units a second are the turrets' and the boss's shots, 10 the enemies' bullets;
    // 100 is Box2D's top speed at this step, two units a step, far more than a wall is thick.
    const float speeds[] = {7, 8, 10, 100};
    struct Target {
        const char* what;
        const char* struck;  // the object the bullet must hear of first
        int layer;
    };
    struct Aim {
        const char* what;
        float degrees;  // the bullet's heading
        float offset;   // sideways from the line through the target's centre
    };
    // The wall is a thin upright box at x = 2 reaching from y = -1 to 1; the player stands at
    // (2, 0) with its shield above it. The grazing shots cross the edge of what they strike by
    // two hundredths of a unit.
    const Target wall{"a thin wall", "Wall", 6};
    const Target player{"the player", "Player", 7};
    const Target shield{"the shield", "Shield", 3};
    struct Case {
        Target target;
        Aim aim;
    };
    const Case cases[] = {
        {wall, {"head-on", 0, 0}},
        {wall, {"at 30 degrees", 30, 0}},
        {wall, {"at 60 degrees", 60, 0}},
        {wall, {"grazing its end", 0, 1 + 0.15f - 0.02f}},
        {player, {"head-on", 0, 0}},
        {player, {"from below at 45 degrees", 45, 0}},
        {player, {"grazing its side", 0, -(0.42f + 0.15f - 0.02f)}},
        {shield, {"from above", -90, 0}},
        {shield, {"from above at 60 degrees", -60, 0}},
        {shield, {"grazing its top", 180, -(0.3f + 0.15f - 0.02f)}},
    };
    for (const Case& c : cases) {
        for (const float speed : speeds) {
            SCOPED_TRACE(std::string(c.target.what) + ", " + c.aim.what + ", " + std::to_string(speed));
            World w;
            Vec2 centre{2, 0};
            float reach = 0;  // the least distance from the bullet's centre to the target's
            if (c.target.layer == 6) {
                Wall(w, "Wall", {2, 0}, {0.1f, 2}, 6);
            } else {
                Player(w, {2, 0});
                if (c.target.layer == 3) centre = {2, 0.62f};
                reach = (c.target.layer == 3 ? 0.3f : 0.42f) + 0.15f;
            }
            const Vec2 dir = Dir(c.aim.degrees);
            const Vec2 side{-dir.y, dir.x};
            // Behind the target, across the bullet's line: a bullet that tunnels strikes it.
            GameObject* behind = Asleep(w, "Behind", centre + dir * 1.5f, 6);
            behind->transform().SetRotation(c.aim.degrees);
            behind->AddComponent<BoxCollider>()->size = {0.2f, 6};
            behind->SetActive(true);
            // Four units before the line's closest point to the centre.
            const Vec2 start = centre + side * c.aim.offset - dir * 4.0f;
            const FlyingShot s = FlyingBullet(w, "Bullet", start, dir * speed);
            Frames(w, 60);
            ASSERT_TRUE(s.log->gone) << "the bullet met nothing";
            ASSERT_EQ(s.log->struck.size(), 1u);
            EXPECT_EQ(s.log->struck[0], c.target.struck);
            EXPECT_EQ(s.log->layers[0], c.target.layer);
            const Vec2 at = s.log->at;
            if (c.target.layer == 6) {
                // Its circle ends no deeper than Box2D's touching tolerance into the wall.
                if (c.aim.offset == 0) {
                    EXPECT_LE(at.x + 0.15f, 2 - 0.05f + 0.03f) << at.x;
                }
                EXPECT_LT(at.x, 2) << "passed the wall";
            } else {
                // Box2D's contact may carry it on a little with the pushed player; never past
                // the middle of what it struck.
                EXPECT_LT(Vec2::Dot(at - centre, dir), 0.5f * reach) << "passed through";
            }
        }
    }
}

TEST(FlyingBullets, TwoBulletsMeetingBothVanish) {
    struct Case {
        const char* what;
        Vec2 aAt, aVel, bAt, bVel;
    };
    const Case cases[] = {
        {"head-on at the enemies' speed", {-1, 0}, {10, 0}, {1, 0}, {-10, 0}},
        {"crossing within one step", {-1, 0}, {100, 0}, {1, 0}, {-100, 0}},
        {"one overtaking the other", {-2, 0}, {10, 0}, {0, 0}, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        const FlyingShot a = FlyingBullet(w, "A", c.aAt, c.aVel);
        const FlyingShot b = FlyingBullet(w, "B", c.bAt, c.bVel);
        Frames(w, 30);
        EXPECT_TRUE(a.log->gone);
        EXPECT_TRUE(b.log->gone);
        EXPECT_EQ(a.log->struck, std::vector<std::string>{"B"});
        EXPECT_EQ(b.log->struck, std::vector<std::string>{"A"});
        EXPECT_EQ(w.FindAll<Vanish>().size(), 0u);
    }
}

// A body that moves meets a bullet wherever their motions cross within a step: one crossing the
// bullet's path, and one running into a bullet that stands still, both far faster than their
// sizes over one step (kinematic, so the bullets stay the bridge's). A dynamic body is pushed as
// Box2D pushes it.
TEST(FlyingBullets, ABulletMeetsAMovingBody) {
    {
        SCOPED_TRACE("a body crossing the bullet's path");
        World w;
        Rigidbody2D* runner = Ball(w, "Runner", {2, -3}, {0, 60}, 10, 0.2f);
        runner->bodyType = BodyType::Kinematic;
        const FlyingShot s = FlyingBullet(w, "Bullet", {0, 0}, {40, 0});
        // After 0.04 s the bullet is at x = 1.6, the runner at y = -0.6; both reach (2, 0)
        // within the third step, neither ever overlapping the other at a step's end.
        auto* heard = runner->gameObject().AddComponent<Listener>();
        Frames(w, 5);
        ASSERT_EQ(s.log->struck, std::vector<std::string>{"Runner"});
        ASSERT_EQ(heard->CollidedWith(), std::vector<std::string>{"Bullet"});
        EXPECT_EQ(heard->collisions[0].layer, 9);
    }
    {
        SCOPED_TRACE("a fast body running into a standing bullet");
        World w;
        Rigidbody2D* runner = Ball(w, "Runner", {-3.75f, 0}, {75, 0}, 10, 0.15f);
        runner->bodyType = BodyType::Kinematic;
        const FlyingShot s = FlyingBullet(w, "Bullet", {0, 0}, {});
        Frames(w, 4);
        ASSERT_EQ(s.log->struck, std::vector<std::string>{"Runner"});
        // 1.5 units a step against a reach of 0.3: no step ends with the two overlapping.
        EXPECT_GT(runner->position().x, 0.3f);
    }
    {
        SCOPED_TRACE("the push");
        World w;
        Rigidbody2D* target = Ball(w, "Target", {2, 0}, {}, 10, 0.5f);
        target->mass = 1;
        const FlyingShot s = FlyingBullet(w, "Bullet", {0, 0}, {11, 0});
        Frames(w, 20);
        ASSERT_TRUE(s.log->gone);
        // Momentum is kept: the bullet's 0.1 x 11 goes into 1.1 units of mass moving together.
        EXPECT_NEAR(target->velocity().x, 1.0f, 1e-3f);
        EXPECT_NEAR(target->velocity().y, 0, 1e-4f);
    }
}

// Beside a dynamic body a bullet is Box2D's; an impulse between two steps must not take it out
// and back in, which would begin its touch with the body once more.
TEST(FlyingBullets, ATouchBesideABodyIsHeardOnceWhateverIsDoneBetweenSteps) {
    World w;
    GameObject* o = Asleep(w, "Bullet", {0, 0}, 9);
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->bullet = true;
    rb->mass = 0.1f;
    o->AddComponent<CircleCollider>()->radius = 0.15f;
    auto* heard = o->AddComponent<Listener>();
    o->SetActive(true);
    Ball(w, "Ball", {0.25f, 0}, {}, 10, 0.15f);
    for (int i = 0; i < 6; ++i) {
        rb->AddForce({0, 0}, ForceMode::Impulse);
        w.Frame(Time::fixedDeltaTime);
    }
    EXPECT_EQ(heard->CollidedWith(), std::vector<std::string>{"Ball"});
}

TEST(FlyingBullets, TheLayerMatrixAndTheMasksDecide) {
    struct Case {
        const char* what;
        bool ignoreWall, ignoreZone;
        std::vector<std::string> struck;
        int zoneHears;  // triggers heard by the zone
    };
    const Case cases[] = {
        {"both met", false, false, {"Wall"}, 1},
        {"the wall's layer ignored", true, false, {}, 1},
        {"the zone's layer ignored", false, true, {"Wall"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        if (c.ignoreWall) w.physics().IgnoreLayerCollision(9, 6);
        if (c.ignoreZone) w.physics().IgnoreLayerCollision(9, 4);
        // A trigger zone the bullet crosses before the wall; it passes through the zone.
        GameObject* zone = Asleep(w, "Zone", {1, 0}, 4);
        auto* box = zone->AddComponent<BoxCollider>();
        box->size = {0.6f, 2};
        box->isTrigger = true;
        auto* zoneHeard = zone->AddComponent<Listener>();
        zone->SetActive(true);
        Wall(w, "Wall", {3, 0}, {0.1f, 4}, 6);
        const FlyingShot s = FlyingBullet(w, "Bullet", {0, 0}, {10, 0});
        Frames(w, 60);
        EXPECT_EQ(s.log->struck, c.struck);
        EXPECT_EQ(static_cast<int>(zoneHeard->triggers.size()), c.zoneHears);
        EXPECT_TRUE(zoneHeard->collisions.empty());
        if (c.zoneHears) {
            EXPECT_EQ(zoneHeard->triggers[0].other, "Bullet");
        }
        if (c.ignoreWall) {
            EXPECT_GT(s.rb->position().x, 4) << "flew on through the ignored wall";
        }
    }
}

// Between hits a flying bullet moves as Box2D moves a body: the same forces, drag and top speed
// give the very same positions as a plain ball's.
TEST(FlyingBullets, FlightIsBox2DsMotion) {
    World w;
    w.physics().IgnoreLayerCollision(9, 5);  // the two fly through each other
    const FlyingShot s = FlyingBullet(w, "Bullet", {0, 0}, {3, 1});
    Rigidbody2D* ball = Ball(w, "Ball", {0, 0}, {3, 1}, 5, 0.15f);
    for (Rigidbody2D* rb : {s.rb, ball}) {
        rb->mass = 0.1f;
        rb->linearDrag = 0.7f;
    }
    for (int i = 0; i < 40; ++i) {
        // A push each step, and one far past the top speed.
        const Vec2 f = i == 20 ? Vec2{2000, 0} : Vec2{0.3f * static_cast<float>(i % 5), -0.2f};
        s.rb->AddForce(f);
        ball->AddForce(f);
        w.Frame(Time::fixedDeltaTime);
        ASSERT_EQ(s.rb->position().x, ball->position().x) << "step " << i;
        ASSERT_EQ(s.rb->position().y, ball->position().y) << "step " << i;
        ASSERT_EQ(s.rb->velocity().x, ball->velocity().x) << "step " << i;
    }
}

}  // namespace
