#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PhysicsTestKit.h"

using namespace engine;
using namespace physics_test;

namespace {

// Three walls across the +x axis, made far-to-near so Box2D's order is not the distance order,
// and a trigger in front of them all. Crowded, a hundred pebbles far off share each wall's
// layer, as bullets do: queries walk the broad-phase tree instead of testing each collider.
class PhysicsQueries : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        Wall(w, "Far", {9, 0}, {1, 4}, 11);
        Wall(w, "Middle", {6, 0}, {1, 4}, 9);
        Wall(w, "Near", {3, 0}, {1, 4}, 7);
        GameObject* zone = Asleep(w, "Trigger", {1.5f, 0}, 5);
        zone->AddComponent<BoxCollider>()->isTrigger = true;
        zone->transform().SetLocalScale({1, 4});
        zone->SetActive(true);
        if (!GetParam()) return;
        for (int layer : {7, 9, 11})
            for (int i = 0; i < 100; ++i)
                Ball(w, "Pebble", {-50.0f - static_cast<float>(i), 40.0f + static_cast<float>(layer)}, {}, layer, 0.2f);
    }
    World w;
};

INSTANTIATE_TEST_SUITE_P(Layers, PhysicsQueries, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& crowded) { return crowded.param ? "Crowded" : "Few"; });

TEST_P(PhysicsQueries, RaycastReturnsTheClosestHitOnTheMask) {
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

TEST_P(PhysicsQueries, RaycastStopsAtItsDistance) {
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 2.4f));
    EXPECT_TRUE(Physics2D::Raycast({0, 0}, {1, 0}, 2.6f));
    EXPECT_TRUE(Physics2D::Raycast({0, 0}, {1, 0})) << "no distance: unlimited";
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {-1, 0}, 100)) << "nothing behind";
}

TEST_P(PhysicsQueries, LinecastGoesFromStartToEnd) {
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

TEST_P(PhysicsQueries, DegenerateCastsHitNothing) {
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {0, 0}, 10));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 0));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, -5));
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, NAN));
    EXPECT_FALSE(Physics2D::Linecast({3, 0}, {3, 0}));
    EXPECT_EQ(Physics2D::OverlapCircle({3, 0}, -1), nullptr);
}

// A shooter standing inside a collider on the mask hits it at once.
TEST_P(PhysicsQueries, CastFromInsideAColliderHitsItAtItsOrigin) {
    RaycastHit hit = Physics2D::Raycast({3, 0}, {1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject->name(), "Near");
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(hit.point, Vec2(3, 0));

    hit = Physics2D::Raycast({3, 0}, {1, 0}, 20, Mask({9, 11}));
    ASSERT_TRUE(hit) << "masked out, the next one counts";
    EXPECT_EQ(hit.gameObject->name(), "Middle");
}

TEST_P(PhysicsQueries, OverlapCircleFindsCollidersOnTheMask) {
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

TEST_P(PhysicsQueries, DestroyedAndInactiveCollidersAreNotFound) {
    GameObject* near = w.FindPath("Near");
    near->SetActive(false);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20).gameObject->name(), "Middle");
    near->SetActive(true);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20).gameObject->name(), "Near");
    w.Destroy(near);
    w.Frame(0.02f);
    EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}, 20).gameObject->name(), "Middle");
}

// A collider moved to another layer is found on that one only; one destroyed is gone while
// the rest of its layer stays.
TEST_P(PhysicsQueries, CastsFollowLayerChangesAndRemovals) {
    auto hitName = [](const RaycastHit& hit) { return hit ? hit.gameObject->name() : std::string("nothing"); };
    auto foundName = [](const Collider* c) { return c ? c->gameObject().name() : std::string("nothing"); };
    GameObject* near = w.FindPath("Near");
    near->layer = 20;
    w.Frame(0.02f);
    EXPECT_EQ(hitName(Physics2D::Raycast({0, 0}, {1, 0}, 20, Mask({7, 9}))), "Middle");
    EXPECT_EQ(hitName(Physics2D::Raycast({0, 0}, {1, 0}, 20, Mask({20}))), "Near");
    EXPECT_EQ(foundName(Physics2D::OverlapCircle({3, 0}, 0.1f, Mask({7}))), "nothing");
    EXPECT_EQ(foundName(Physics2D::OverlapCircle({3, 0}, 0.1f, Mask({20}))), "Near");

    // A wall a row above the others, five on layer 7; the layer's list fills each hole with its
    // last entry, so the order of removals matters.
    std::vector<GameObject*> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(&Wall(w, "Row" + std::to_string(i), {3, 10.0f + 2 * static_cast<float>(i)}, {1, 1}, 7)->gameObject());
    w.Destroy(rows[1]);
    w.Destroy(rows[3]);
    w.Frame(0.02f);
    w.Destroy(rows[4]);
    w.Frame(0.02f);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Vec2 from{0, 10.0f + 2 * static_cast<float>(i)};
        const std::string expected = i == 0 || i == 2 ? "Row" + std::to_string(i) : "nothing";
        EXPECT_EQ(hitName(Physics2D::Raycast(from, {1, 0}, 20, Mask({7}))), expected);
        EXPECT_EQ(foundName(Physics2D::OverlapCircle(from + Vec2{3, 0}, 0.1f, Mask({7}))), expected);
    }
}

// Two walls whose faces meet the ray at the same point: the first the tree reports wins, as a
// walk of the tree itself finds it, whichever way the colliders were made.
TEST_P(PhysicsQueries, TiedHitsGoToTheOneTheTreeReportsFirst) {
    struct FirstClosest : b2RayCastCallback {
        const PhysicsWorld* p = nullptr;
        b2Fixture* found = nullptr;
        float best = 2;
        float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fraction) override {
            if (f->IsSensor() || p->LayerOf(f) != 7) return -1;
            if (fraction < best) {
                found = f;
                best = fraction;
            }
            return fraction;
        }
    };
    for (const bool upperFirst : {true, false}) {
        SCOPED_TRACE(upperFirst ? "upper made first" : "lower made first");
        const float y = upperFirst ? 20 : 30;
        const Vec2 upper{3, y + 0.5f}, lower{3, y - 0.5f};
        Wall(w, "A", upperFirst ? upper : lower, {1, 1}, 7);
        Wall(w, "B", upperFirst ? lower : upper, {1, 1}, 7);
        const RaycastHit hit = Physics2D::Raycast({0, y}, {1, 0}, 20, Mask({7}));
        ASSERT_TRUE(hit);
        FirstClosest tree;
        tree.p = &w.physics();
        w.physics().box2d().RayCast(&tree, b2Vec2(0, y), b2Vec2(20, y));
        ASSERT_NE(tree.found, nullptr);
        EXPECT_EQ(hit.collider, w.physics().ColliderOf(tree.found));
        EXPECT_EQ(hit.distance, 2.5f);
    }
}

}  // namespace
