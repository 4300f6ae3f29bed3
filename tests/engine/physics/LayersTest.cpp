#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "support/TempAssets.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float kLayersStep = 0.02f;

TEST(PhysicsLayers, IgnoredPairsPassThroughEachOther) {
    struct Case {
        int ballLayer, wallLayer;
        int ignoreA, ignoreB;  // the pair switched off
        bool collide;
    };
    const Case cases[] = {
        {7, 9, 7, 9, false},  // the dash: player and enemy bullets
        {7, 9, 9, 7, false},  // the matrix is symmetric
        {3, 9, 7, 9, true},   // another pair stays solid
        {4, 4, 4, 4, false},  // a layer with itself
        {4, 5, 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ballLayer << " against " << c.wallLayer << ", ignoring " << c.ignoreA
                                        << "-" << c.ignoreB);
        World w;
        Physics2D::IgnoreLayerCollision(c.ignoreA, c.ignoreB);
        // Read back with the arguments swapped, so a matrix that stored only one direction would
        // fail here.
        EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(c.ignoreB, c.ignoreA));
        Wall(w, "Wall", {2, 0}, {0.5f, 4}, c.wallLayer);
        Rigidbody2D* ball = Ball(w, "Ball", {0, 0}, {10, 0}, c.ballLayer);
        auto* heard = ball->gameObject().AddComponent<Listener>();
        Frames(w, 30);
        EXPECT_EQ(heard->collisions.size(), c.collide ? 1u : 0u);
        // The wall's near face is at 2 - 0.25 = 1.75, so a blocked ball of radius 0.5 has its
        // centre held near 1.25; a centre past 2 means it went through.
        EXPECT_EQ(ball->transform().position().x > 2, !c.collide);
    }
}

// Switching a pair off while two bodies already touch drops that contact in the next step
// (they stop pushing each other apart); switching it on again lets them touch anew.
TEST(PhysicsLayers, ChangeRefiltersContactsThatAlreadyTouch) {
    World w;
    Rigidbody2D* a = Ball(w, "A", {-0.3f, 0}, {}, 7);
    Rigidbody2D* b = Ball(w, "B", {0.3f, 0}, {}, 9);
    auto* heardByA = a->gameObject().AddComponent<Listener>();
    w.Frame(kLayersStep);
    ASSERT_EQ(heardByA->collisions.size(), 1u);
    EXPECT_LT(a->transform().position().x, -0.3f) << "being pushed apart";

    Physics2D::IgnoreLayerCollision(7, 9);
    a->transform().SetPosition({-0.3f, 0});
    b->transform().SetPosition({0.3f, 0});
    a->SetVelocity({});
    b->SetVelocity({});
    Frames(w, 5);
    EXPECT_EQ(a->transform().position(), Vec2(-0.3f, 0)) << "no longer pushed";
    EXPECT_EQ(b->transform().position(), Vec2(0.3f, 0));

    Physics2D::IgnoreLayerCollision(7, 9, false);
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(7, 9));
    Frames(w, 2);
    EXPECT_EQ(heardByA->collisions.size(), 2u) << "a new contact begins";
    EXPECT_LT(a->transform().position().x, -0.3f);
}

// The shield (layer 3) is a child collider on the player's body (layer 7): ignoring 3 with
// the bullets' layer lets bullets through the shield, to the player behind it.
TEST(PhysicsLayers, EachFixtureIsFilteredByItsOwnLayer) {
    World w;
    GameObject* player = Asleep(w, "Player", {0, 0}, 7);
    player->AddComponent<Rigidbody2D>()->mass = 100;
    player->AddComponent<CircleCollider>()->radius = 0.5f;
    GameObject* shield = w.CreateObject("Shield", player);
    shield->layer = 3;
    shield->transform().SetLocalPosition({1.5f, 0});
    shield->AddComponent<BoxCollider>()->size = {0.5f, 3};
    player->SetActive(true);
    Physics2D::IgnoreLayerCollision(3, 9);

    // Moving left with radius 0.2, the bullet would meet the shield's face at 1.75 well before the
    // player's edge at 0.5.
    Rigidbody2D* bullet = Ball(w, "Bullet", {5, 0}, {-10, 0}, 9, 0.2f);
    auto* heard = bullet->gameObject().AddComponent<Listener>();
    Frames(w, 40);
    EXPECT_EQ(heard->CollidedWith(), std::vector<std::string>{"Player"});
}

TEST(PhysicsLayers, OutOfRangeLayersAreRefused) {
    World w;
    LogCapture log;
    // Valid layers are 0 to 31, so 32 and -1 lie just outside either end; each refused call logs
    // one error.
    Physics2D::IgnoreLayerCollision(32, 0);
    Physics2D::IgnoreLayerCollision(-1, 3);
    EXPECT_EQ(log.errors.size(), 2u);
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(32, 0));
    // Guards against 32 wrapping round to bit 0, which would switch off the pair 0-0.
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(0, 0));
}

TEST(PhysicsLayers, MatrixHoldsAcrossSceneLoads) {
    testing_support::TempAssets assets;
    const std::string scene = assets.Write("scenes/Room.json", R"({"objects": [
        {"name": "Wall", "layer": 9, "position": [2, 0],
         "components": {"BoxCollider": {"size": [0.5, 4]}}},
        {"name": "Ball", "layer": 7,
         "components": {"CircleCollider": {"radius": 0.5}, "Rigidbody2D": {"velocity": [10, 0]}}}]})");
    World w(assets.root());
    w.LoadSceneFileNow(scene);
    // Set between the two loads, so the setting has to outlive the objects of the first scene.
    Physics2D::IgnoreLayerCollision(7, 9);
    w.LoadSceneFileNow(scene);
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(7, 9));
    GameObject* ball = w.FindPath("Ball");
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->GetComponent<CircleCollider>()->attachedRigidbody(), ball->GetComponent<Rigidbody2D>())
        << "listed before its body in the file";
    Frames(w, 30);
    EXPECT_GT(ball->transform().position().x, 2) << "the reloaded ball passes the reloaded wall";
}

}  // namespace
