#include <gtest/gtest.h>

#include "engine/Math.h"

using engine::SmoothDamp;
using engine::Vec2;

// Values worked out by hand from the decay formula: smoothing 0.5 s, step 0.02 s, 0 → 10.
TEST(Math, SmoothDampMatchesHandComputedSteps) {
    Vec2 v{};
    Vec2 p = SmoothDamp({0, 0}, {10, 0}, v, 0.5f, 0.02f);
    EXPECT_NEAR(p.x, 0.0294714f, 1e-5f);
    EXPECT_NEAR(v.x, 2.9542307f, 1e-4f);
    p = SmoothDamp(p, {10, 0}, v, 0.5f, 0.02f);
    EXPECT_NEAR(p.x, 0.1134027f, 1e-5f);
    EXPECT_NEAR(v.x, 5.4546744f, 1e-4f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
}

TEST(Math, SmoothDampNeverOvershoots) {
    // A long step would carry past the target: it lands on it with zero velocity.
    Vec2 v{50, 0};
    const Vec2 p = SmoothDamp({9.9f, 0}, {10, 0}, v, 0.05f, 0.5f);
    EXPECT_EQ(p, Vec2(10, 0));
    EXPECT_FLOAT_EQ(v.x, 0.0f);
}

TEST(Math, SmoothDampClampsTinySmoothingTime) {
    Vec2 v{};
    const Vec2 p = SmoothDamp({0, 0}, {1, 1}, v, 0.0f, 0.02f);
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 1.0f, 1e-4f);
}

TEST(Math, RotateAndAngle) {
    const Vec2 r = engine::Rotate({1, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    EXPECT_NEAR(engine::AngleOf({0, -1}), -90, 1e-4);
    EXPECT_EQ(Vec2(0, 0).Normalized(), Vec2(0, 0));
}
