/*
 * Checks that collider fields turn into the right physics shapes, mostly by casting rays and
 * comparing where they hit. Objects are created inactive, given their colliders and then
 * activated, so the shape is built from finished values. Later field changes need a frame before a
 * query sees them.
 */
#include <gtest/gtest.h>

#include "PhysicsTestKit.h"

using namespace engine;
using namespace physics_test;

namespace {

// Where a ray from the left along y meets the collider, or NAN.
float FirstHitX(float y) {
    // The ray covers x -50 to 50. A miss gives NAN, which also fails an EXPECT_NEAR, so a missing
    // shape cannot pass for a hit.
    const RaycastHit hit = Physics2D::Raycast({-50, y}, {1, 0}, 100);
    return hit ? hit.point.x : NAN;
}

// Sizes, radii, offsets and points are local: the object's lossy scale applies to them.
TEST(PhysicsShapes, ScaleAndOffsetApply) {
    struct Case {
        const char* what;
        Vec2 parentScale, scale;
        float y;         // of the ray
        float expected;  // first x hit
    };
    const Case boxes[] = {
        {"plain box", {1, 1}, {1, 1}, 0, 9.0f},           // size 2 around 10 + offset 0
        {"scaled box", {1, 1}, {2, 1}, 0, 8.0f},          // 4 wide
        {"parent scale counts", {2, 1}, {1, 1}, 0, 8.0f},
        {"flipped", {1, 1}, {-1, 1}, 0, 9.0f},
    };
    for (const Case& c : boxes) {
        SCOPED_TRACE(c.what);
        World w;
        GameObject* parent = Asleep(w, "Parent", {0, 0});
        parent->transform().SetLocalScale(c.parentScale);
        // Dividing by the parent's scale keeps the world centre at x 10: with parent scale 2,
        // local 5 becomes 10, and the width 2 becomes 4, so the left side is at 8.
        GameObject* o = Asleep(w, "Box", {10 / c.parentScale.x, 0}, 0, parent);
        o->transform().SetLocalScale(c.scale);
        o->AddComponent<BoxCollider>()->size = {2, 2};
        o->SetActive(true);
        parent->SetActive(true);
        EXPECT_NEAR(FirstHitX(c.y), c.expected, 1e-4f);
    }

    World w;
    GameObject* o = Asleep(w, "Circle", {10, 0});
    o->transform().SetLocalScale({0.5f, -3});
    auto* circle = o->AddComponent<CircleCollider>();
    circle->radius = 1;
    circle->offset = {1, 0};  // scaled too: 0.5 to the right
    o->SetActive(true);
    // The centre is 10 + 1 × 0.5 = 10.5 and the radius 1 × 3 = 3, so the ray meets the circle at
    // 7.5.
    EXPECT_NEAR(FirstHitX(0), 10.5f - 3, 1e-4f) << "radius × the larger of |x| and |y|";
}

TEST(PhysicsShapes, PolygonAndEdge) {
    World w;
    GameObject* tri = Asleep(w, "Triangle", {10, 0});
    tri->AddComponent<PolygonCollider>()->points = {{0, 2}, {-1, -1}, {1, -1}};
    tri->SetActive(true);
    // The left side runs from (-1, -1) to (0, 2), so x rises by a third of y: at y -0.5 it is 10 -
    // 1 + 0.5 / 3. At 0.5 it is 9.5, and 2.5 passes above the tip.
    EXPECT_NEAR(FirstHitX(-0.5f), 9 + 0.5f / 3, 1e-3f);
    EXPECT_NEAR(FirstHitX(0.5f), 9.5f, 1e-3f);
    EXPECT_TRUE(std::isnan(FirstHitX(2.5f)));

    GameObject* wall = Asleep(w, "Edge", {0, 10});
    wall->AddComponent<EdgeCollider>()->points = {{-1, 0}, {1, 0}};
    wall->SetActive(true);
    const RaycastHit below = Physics2D::Raycast({0, 5}, {0, 1}, 10);
    const RaycastHit above = Physics2D::Raycast({0, 15}, {0, -1}, 10);
    ASSERT_TRUE(below);
    ASSERT_TRUE(above) << "an edge is solid from both sides";
    EXPECT_EQ(below.gameObject, wall);
    EXPECT_NEAR(above.point.y, 10, 1e-4f);
}

TEST(PhysicsShapes, ShapesBox2DCannotTakeAreLoggedAndLeftOut) {
    struct Case {
        const char* what;
        std::vector<Vec2> polygon;
        float boxWidth;
        const char* message;
    };
    const Case cases[] = {
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, 0, "no area"},
        {"too many corners", {{1, 0}, {0.8f, 0.6f}, {0.3f, 0.95f}, {-0.3f, 0.95f}, {-0.8f, 0.6f}, {-1, 0},
                              {-0.8f, -0.6f}, {-0.3f, -0.95f}, {0.3f, -0.95f}},
         0, "at most 8"},
        {"flat box", {}, 0, "box size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        LogCapture log;
        GameObject* o = Asleep(w, "Bad", {0, 0});
        // An empty point list marks the box case.
        if (c.polygon.empty()) o->AddComponent<BoxCollider>()->size = {c.boxWidth, 1};
        else o->AddComponent<PolygonCollider>()->points = c.polygon;
        o->AddComponent<Rigidbody2D>();
        o->SetActive(true);
        w.Frame(0.02f);
        w.Frame(0.02f);
        // The two frames above would log again if the bad shape were retried and reported at each
        // step.
        ASSERT_EQ(log.errors.size(), 1u) << "once, not every step";
        EXPECT_NE(log.errors[0].find(c.message), std::string::npos) << log.errors[0];
        EXPECT_NE(log.errors[0].find("'Bad'"), std::string::npos);
        // The rejected collider must leave nothing behind for queries to find.
        EXPECT_FALSE(Physics2D::OverlapCircle({0, 0}, 1));
    }
}

// Fields changed while running reshape the fixture before the next step.
TEST(PhysicsShapes, ChangedFieldsRebuildTheFixture) {
    World w;
    GameObject* o = Asleep(w, "Door", {10, 0});
    auto* box = o->AddComponent<BoxCollider>();
    o->SetActive(true);
    // The default box is 1 wide, so its left side is at 10 - 0.5; at width 4 it moves to 8.
    EXPECT_NEAR(FirstHitX(0), 9.5f, 1e-4f);
    box->size = {4, 1};
    w.Frame(0.02f);
    EXPECT_NEAR(FirstHitX(0), 8, 1e-4f);
    box->enabled = false;
    w.Frame(0.02f);
    EXPECT_TRUE(std::isnan(FirstHitX(0)));
    box->enabled = true;
    o->layer = 6;
    w.Frame(0.02f);
    // The mask admits layer 6 alone, so a hit shows both that the collider is back and that its
    // fixture took the new layer.
    EXPECT_EQ(Physics2D::Raycast({-50, 0}, {1, 0}, 100, Mask({6})).gameObject, o) << "the new layer";
}

}  // namespace
