#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestKit.h"

using namespace engine;
using namespace physics_test;

namespace {

// Three walls across the +x axis, made far-to-near so Box2D's order is not the distance order,
// and a trigger in front of them all.
class PhysicsQueries : public testing::Test {
protected:
    void SetUp() override {
        Wall(w, "Far", {9, 0}, {1, 4}, 11);
        Wall(w, "Middle", {6, 0}, {1, 4}, 9);
        Wall(w, "Near", {3, 0}, {1, 4}, 7);
        GameObject* zone = Asleep(w, "Trigger", {1.5f, 0}, 5);
        zone->AddComponent<BoxCollider>()->isTrigger = true;
        zone->transform().SetLocalScale({1, 4});
        zone->SetActive(true);
    }
    World w;
};

TEST_F(PhysicsQueries, RaycastReturnsTheClosestHitOnTheMask) {
    struct Case {
        int mask;
        const char* hit;  // null: nothing
        float x;
    };
    const Case cases[] = {
        {Physics2D::AllLayers, "Near", 2.5f},
        {Mask({9, 11}), "Middle", 5.5f},
        {Mask({11}), "Far", 8.5f},
        {Mask({5}), nullptr, 0},  // only the trigger's layer: triggers are not hit
        {0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask);
        const RaycastHit hit = Physics2D::Raycast({0, 0}, {2, 0}, 20, c.mask);
        EXPECT_EQ(static_cast<bool>(hit), c.hit != nullptr);
        if (!c.hit || !hit) continue;
        EXPECT_EQ(hit.gameObject->name(), c.hit);
        EXPECT_EQ(hit.collider, hit.gameObject->GetComponent<BoxCollider>());
        EXPECT_EQ(hit.layer, hit.gameObject->layer);
        EXPECT_NEAR(hit.point.x, c.x, 1e-4f);
        EXPECT_NEAR(hit.point.y, 0, 1e-4f);
        EXPECT_NEAR(hit.distance, c.x, 1e-4f);
        EXPECT_NEAR(hit.fraction, c.x / 20, 1e-5f);
        EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
    }
}

TEST_F(PhysicsQueries, RaycastStopsAtItsDistance) {
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 2.4f));
    EXPECT_TRUE(Physics2D::Raycast({0, 0}, {1, 0}, 2.6f));
    EXPECT_TRUE(Physics2D::Raycast({0, 0}, {1, 0})) << "no distance: unlimited";
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {-1, 0}, 100)) << "nothing behind";
}

TEST_F(PhysicsQueries, LinecastGoesFromStartToEnd) {
    struct Case {
        Vec2 a, b;
        const char* hit;
        float fraction;
    };
    const Case cases[] = {
        {{0, 0}, {4, 0}, "Near", 2.5f / 4},
        {{0, 0}, {2, 0}, nullptr, 0},
        {{12, 0}, {0, 0}, "Far", 2.5f / 12},  // from the other side
        {{4, 0}, {7, 0}, "Middle", 1.5f / 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit ? c.hit : "nothing");
        const RaycastHit hit = Physics2D::Linecast(c.a, c.b);
        ASSERT_EQ(static_cast<bool>(hit), c.hit != nullptr);
        if (!hit) continue;
        EXPECT_EQ(hit.gameObject->name(), c.hit);
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-5f);
    }
}

TEST_F(PhysicsQueries, DegenerateCastsHitNothing) {
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}, 10));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 0));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, -5));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, NAN));
    EXPECT_FALSE(Physics2D::Linecast({3, 0}, {3, 0}));
    EXPECT_EQ(Physics2D::OverlapCircle({3, 0}, -1), nullptr);
}

// A shooter standing inside a collider on the mask hits it at once.
TEST_F(PhysicsQueries, CastFromInsideAColliderHitsItAtItsOrigin) {
    RaycastHit hit = Physics2D::Raycast({3, 0}, {1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject->name(), "Near");
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(hit.point, Vec2(3, 0));

    hit = Physics2D::Raycast({3, 0}, {1, 0}, 20, Mask({9, 11}));
    ASSERT_TRUE(hit) << "masked out, the next one counts";
    EXPECT_EQ(hit.gameObject->name(), "Middle");
}

TEST_F(PhysicsQueries, OverlapCircleFindsCollidersOnTheMask) {
    struct Case {
        Vec2 center;
        float radius;
        int mask;
        const char* found;
    };
    const Case cases[] = {
        {{3, 0}, 0.1f, Physics2D::AllLayers, "Near"},  // inside
        {{4, 0}, 0.6f, Physics2D::AllLayers, "Near"},  // touching the face at 3.5
        {{4, 0}, 0.4f, Physics2D::AllLayers, nullptr},
        {{4.5f, 0}, 1.1f, Mask({9}), "Middle"},         // reaches both, only one on the mask
        {{1.5f, 0}, 0.2f, Physics2D::AllLayers, nullptr},  // inside the trigger only
        {{3.6f, 2.1f}, 0.2f, Physics2D::AllLayers, "Near"},  // near the corner, inside the circle
        {{3.6f, 2.1f}, 0.1f, Physics2D::AllLayers, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.center.x << "," << c.center.y << " r " << c.radius);
        Collider* found = Physics2D::OverlapCircle(c.center, c.radius, c.mask);
        if (!c.found) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->gameObject().name(), c.found);
    }
}

TEST_F(PhysicsQueries, DestroyedAndInactiveCollidersAreNotFound) {
    GameObject* near = w.FindPath("Near");
    near->SetActive(false);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20).gameObject->name(), "Middle");
    near->SetActive(true);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20).gameObject->name(), "Near");
    w.Destroy(near);
    w.Frame(0.02f);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20).gameObject->name(), "Middle");
}

}  // namespace
