// The dark rim round characters: made from the layers when the shape is read, drawn under them.
#include <gtest/gtest.h>

#include <string>

#include "backend/sdl/SdlRenderer.h"
#include "engine/render/SpriteShape.h"

namespace {

using engine::Color;
using engine::ShapePrimitive;
using engine::Vec2;
using engine::sdl::OffscreenRenderer;

std::shared_ptr<const engine::SpriteShape> Parse(const std::string& text) {
    return engine::ParseSpriteShape(text, "test.json");
}

TEST(Outline, EveryLayerGrowsByTheWidthUnderTheLayers) {
    const auto shape = Parse(R"({"outline": {"width": 0.05, "color": "#102030"}, "layers": [
        {"type": "circle", "center": [0.1, 0], "radius": 0.2, "color": "#ffffff"},
        {"type": "rect", "center": [0, 0], "size": [0.4, 0.4], "color": "#ffffff"},
        {"type": "polygon", "points": [[0, 0.4], [0.1, 0.1], [-0.1, 0.1]], "color": "#ffffff"},
        {"type": "line", "from": [0, 0], "to": [0.3, 0], "width": 0.1, "color": "#ffffff"},
        {"type": "circle", "center": [0, 0], "radius": 0.45, "color": "#ffffff40"}]})");
    ASSERT_TRUE(shape->outline);
    ASSERT_EQ(shape->outlinePrimitives, 4u) << "the translucent aura gets no rim";
    ASSERT_EQ(shape->primitives.size(), 9u);
    const auto& p = shape->primitives;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].color.r, 0x10 / 255.0f, 1e-3f) << i;
        EXPECT_NEAR(p[i].color.b, 0x30 / 255.0f, 1e-3f) << i;
    }
    EXPECT_NEAR(p[0].radius, 0.25f, 1e-5f);
    EXPECT_NEAR(p[0].points[0].x, 0.1f, 1e-5f) << "same centre";
    // The square's corners move out along the diagonal: 0.05 beyond each side.
    for (Vec2 q : p[1].points) {
        EXPECT_NEAR(std::fabs(q.x), 0.25f, 1e-4f);
        EXPECT_NEAR(std::fabs(q.y), 0.25f, 1e-4f);
    }
    // The spike's tip moves up, but no more than twice the width.
    EXPECT_GT(p[2].points[0].y, 0.4f + 0.05f);
    EXPECT_LE(p[2].points[0].y, 0.4f + 0.1f + 1e-4f);
    EXPECT_LT(p[2].points[1].y, 0.1f) << "the base corners go down and out";
    EXPECT_GT(p[2].points[1].x, 0.1f);
    EXPECT_NEAR(p[3].width, 0.2f, 1e-5f);
    EXPECT_NEAR(p[3].points[0].x, -0.05f, 1e-5f);
    EXPECT_NEAR(p[3].points[1].x, 0.35f, 1e-5f);
    EXPECT_NEAR(p[4].radius, 0.2f, 1e-5f) << "the layers themselves are unchanged";
    EXPECT_NEAR(shape->bounds.x, -0.45f, 1e-5f) << "the box is the layers'";
}

TEST(Outline, ABadOutlineNamesItsKey) {
    for (const char* text : {R"({"outline": 1, "layers": [{"type": "circle", "radius": 0.2, "color": "#ffffff"}]})",
                             R"({"outline": {"width": 0}, "layers": [{"type": "circle", "radius": 0.2, "color": "#ffffff"}]})",
                             R"({"outline": {"width": 0.05, "color": 3}, "layers": [{"type": "circle", "radius": 0.2, "color": "#ffffff"}]})"}) {
        try {
            Parse(text);
            ADD_FAILURE() << text;
        } catch (const engine::ShapeError& e) {
            EXPECT_NE(std::string(e.what()).find("\"outline\""), std::string::npos) << e.what();
        }
    }
}

// The player and every enemy, in every shape their animations show.
TEST(Outline, EveryCharacterIsRimmedInDark) {
    const std::string dir = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sprites/";
    for (const char* name : {"player", "player_idle2", "bombbug", "bombbug_walk", "turret", "turret_base",
                             "turret_head", "sniper", "sniper_aim", "boss"}) {
        const auto shape = engine::LoadSpriteShape(dir + name + ".json");
        ASSERT_TRUE(shape->outline) << name;
        EXPECT_GT(shape->outlinePrimitives, 0u) << name;
        // Drawn big on a white floor, the sprite reaches further left than its layers alone,
        // and what it reaches there with is dark.
        engine::SpriteShape bare = *shape;
        bare.primitives.erase(bare.primitives.begin(),
                              bare.primitives.begin() + static_cast<std::ptrdiff_t>(shape->outlinePrimitives));
        constexpr float kScale = 160;
        auto leftmost = [&](const engine::SpriteShape& s, Color* seen) {
            OffscreenRenderer r(200, 200);
            r.Clear({1, 1, 1, 1});
            engine::DrawSpriteShape(r, s, {{100, 100}, {kScale, 0}, {0, -kScale}}, {1, 1, 1, 1});
            for (int x = 0; x < 200; ++x)
                for (int y = 0; y < 200; ++y) {
                    const Color p = r.ReadPixel(x, y);
                    if (p.r + p.g + p.b < 2.9f) {
                        *seen = p;
                        return x;
                    }
                }
            return 200;
        };
        Color rim{}, layer{};
        const int withRim = leftmost(*shape, &rim), without = leftmost(bare, &layer);
        EXPECT_LE(withRim, without - static_cast<int>(shape->outline->width * kScale * 0.5f)) << name;
        EXPECT_LT(rim.r + rim.g + rim.b, 0.5f) << name;
    }
}

}  // namespace
