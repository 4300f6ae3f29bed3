// Halos, drop shadows and baked surfaces: what shape files ask for, and what the SDL renderer
// draws for it, in how many draw calls.
#include <gtest/gtest.h>

#include <string>

#include "backend/sdl/SdlRenderer.h"
#include "engine/render/SpriteShape.h"
#include "engine/render/SurfaceBake.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::sdl::OffscreenRenderer;

float Sum(Color c) { return c.r + c.g + c.b; }

TEST(Light, GlowsAddUpInOneDrawCallAndLightOnlyNearThem) {
    OffscreenRenderer r(200, 100);
    r.Clear({0.1f, 0.1f, 0.1f, 1});
    r.ResetDrawCalls();
    for (int i = 0; i < 20; ++i) r.AddGlow({20.0f + static_cast<float>(i) * 2, 50}, 15, {1, 0.5f, 0, 0.8f});
    r.AddGlowLine({10, 90}, {190, 90}, 10, {1, 0, 0, 0.8f});
    EXPECT_EQ(r.drawCalls(), 0) << "gathered, not drawn yet";
    r.FlushGlows();
    EXPECT_EQ(r.drawCalls(), 1);
    r.FlushGlows();
    EXPECT_EQ(r.drawCalls(), 1) << "an empty batch costs nothing";
    const Color lit = r.ReadPixel(40, 50), far = r.ReadPixel(150, 20), beam = r.ReadPixel(100, 90);
    EXPECT_GT(lit.r, 0.5f) << "added onto the floor, brighter than it";
    EXPECT_GT(lit.r, lit.b + 0.3f) << "in the halo's colour";
    EXPECT_NEAR(Sum(far), 0.3f, 0.02f) << "nothing away from the halos";
    EXPECT_GT(beam.r, 0.3f);
}

TEST(Light, ShadowsDarkenWhereTheyLieOneCopyEach) {
    OffscreenRenderer r(200, 200);
    r.Clear({1, 1, 1, 1});
    r.ResetDrawCalls();
    const Vec2 corners[4] = {{50, 50}, {150, 50}, {150, 150}, {50, 150}};
    r.AddShadowQuad(corners, 20, {0, 0, 0, 1});
    r.AddShadowEllipse({20, 20}, {10, 10}, {0, 0, 0, 1});
    EXPECT_EQ(r.drawCalls(), 0) << "gathered, not drawn yet";
    r.FlushShadows();
    EXPECT_EQ(r.drawCalls(), 2);
    r.FlushShadows();
    EXPECT_EQ(r.drawCalls(), 2) << "drawn once, then forgotten";
    EXPECT_LT(Sum(r.ReadPixel(100, 100)), 0.1f) << "dark inside";
    EXPECT_GT(Sum(r.ReadPixel(100, 175)), 2.9f) << "nothing beyond the quad and its band";
    EXPECT_LT(Sum(r.ReadPixel(20, 20)), 1.5f) << "the blot";
}

TEST(Light, ShadowEdgesFadeAcrossTheBandAndCornersRound) {
    OffscreenRenderer r(200, 200);
    r.Clear({1, 1, 1, 1});
    const Vec2 corners[4] = {{60, 60}, {140, 60}, {140, 140}, {60, 140}};
    constexpr float kSoft = 24;
    r.AddShadowQuad(corners, kSoft, {0, 0, 0, 1});
    r.FlushShadows();
    // Out from the middle of the right edge, across the band (128..152): lighter at every
    // step, in many steps, half dark on the edge itself, untouched beyond.
    float last = -1;
    int levels = 0;
    for (int x = 126; x <= 154; x += 2) {
        const float v = Sum(r.ReadPixel(x, 100));
        EXPECT_GE(v, last - 0.01f) << "darker again at x " << x;
        if (v > last + 0.02f) ++levels;
        last = v;
    }
    EXPECT_GE(levels, 8) << "a fade, not a step";
    EXPECT_NEAR(Sum(r.ReadPixel(140, 100)), 1.5f, 0.4f) << "half dark where the quad's edge lies";
    EXPECT_LT(Sum(r.ReadPixel(124, 100)), 0.15f) << "dark inside the band";
    EXPECT_GT(Sum(r.ReadPixel(156, 100)), 2.95f) << "nothing beyond the band";
    // The same distance out past a corner is lighter than past an edge: the corner rounds
    // off, where a cross would leave it as dark as the edge or lighter than nothing at all.
    const float edge = Sum(r.ReadPixel(146, 100)), corner = Sum(r.ReadPixel(146, 146));
    EXPECT_GT(corner, edge + 0.3f);
    EXPECT_LT(corner, 2.95f) << "the corner is shaded too";
    // A character's blot is darkest in the middle and fades out round it.
    r.Clear({1, 1, 1, 1});
    r.AddShadowEllipse({100, 100}, {30, 20}, {0, 0, 0, 1});
    r.FlushShadows();
    const float mid = Sum(r.ReadPixel(100, 100)), half = Sum(r.ReadPixel(115, 100)), rim = Sum(r.ReadPixel(129, 100));
    EXPECT_LT(mid, 0.3f);
    EXPECT_GT(half, mid + 0.3f);
    EXPECT_GT(rim, half + 0.3f);
    EXPECT_GT(Sum(r.ReadPixel(100, 123)), 2.95f) << "nothing beyond the ellipse";
}

TEST(Surface, BakedOncePerKeyAndDrawnInOneCall) {
    OffscreenRenderer r(100, 100);
    r.Clear({0, 0, 0, 1});
    r.ResetDrawCalls();
    int bakes = 0;
    const Vec2 corners[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    auto bake = [&](engine::Renderer& b) {
        ++bakes;
        b.FillRect({0, 0, 10, 10}, {1, 1, 1, 1});
    };
    EXPECT_TRUE(r.DrawBaked("piece@1x1", {10, 10}, bake, corners, {1, 0, 0, 1}));
    EXPECT_TRUE(r.DrawBaked("piece@1x1", {10, 10}, bake, corners, {0, 1, 0, 1}));
    EXPECT_EQ(bakes, 1);
    EXPECT_EQ(r.drawCalls(), 2) << "the bake's own drawing is not the frame's";
    const Color c = r.ReadPixel(50, 50);
    EXPECT_GT(c.g, 0.9f) << "tinted by the last draw";
    EXPECT_LT(c.r, 0.1f);
    r.DrawBaked("other@1x1", {10, 10}, bake, corners, {1, 1, 1, 1});
    EXPECT_EQ(bakes, 2);
}

TEST(Surface, BakeMarksTheFrontFaceAndTheBorder) {
    const std::string dir = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sprites/";
    auto wall = engine::LoadSpriteShape(dir + "wall_block.json");
    ASSERT_TRUE(wall->surface);
    const Vec2 size{4, 2};
    const Vec2 px = engine::SurfacePixels(*wall->surface, size);
    EXPECT_EQ(px.x, 4 * wall->surface->pixelsPerUnit);
    OffscreenRenderer r(static_cast<int>(px.x), static_cast<int>(px.y));
    r.Clear({0, 0, 0, 0});
    engine::BakeSurface(r, *wall->surface, size, engine::SurfaceKey(*wall, size));
    const int mid = static_cast<int>(px.x / 2);
    const float top = Sum(r.ReadPixel(mid, static_cast<int>(px.y * 0.3f)));
    const float front = Sum(r.ReadPixel(mid, static_cast<int>(px.y - wall->surface->front * 16)));
    EXPECT_GT(top, front + 0.3f) << "the top face is lighter than the face towards the camera";
    EXPECT_GT(r.ReadPixel(mid, static_cast<int>(px.y / 2)).a, 0.99f) << "opaque";
    // Two bakes of one key are the same picture.
    OffscreenRenderer again(static_cast<int>(px.x), static_cast<int>(px.y));
    again.Clear({0, 0, 0, 0});
    engine::BakeSurface(again, *wall->surface, size, engine::SurfaceKey(*wall, size));
    for (int x = 0; x < static_cast<int>(px.x); x += 7)
        ASSERT_EQ(Sum(r.ReadPixel(x, 10)), Sum(again.ReadPixel(x, 10))) << x;
}

struct BadExtra {
    const char* text;
    const char* message;
};

class BadExtras : public ::testing::TestWithParam<BadExtra> {};

TEST_P(BadExtras, ErrorNamesTheKeyAndTheFault) {
    try {
        engine::ParseSpriteShape(GetParam().text, std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sprites/bad.json");
        FAIL() << "parsed";
    } catch (const engine::ShapeError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

#define LAYER R"("layers":[{"type":"rect","size":[1,1],"color":"#ffffff"}])"
INSTANTIATE_TEST_SUITE_P(
    Light, BadExtras,
    ::testing::Values(BadExtra{"{" LAYER R"(,"glow":{"radius":1})" "}", "\"glow\": must be an array"},
                      BadExtra{"{" LAYER R"(,"glow":[{"radius":0,"color":"#fff"}])" "}", "\"glow\": \"radius\" must be positive"},
                      BadExtra{"{" LAYER R"(,"glow":[{"radius":1}])" "}", "\"glow\": needs a \"color\""},
                      BadExtra{"{" LAYER R"(,"shadow":{"radii":[0,1]})" "}", "\"shadow\": \"radii\" must be positive"},
                      BadExtra{"{" LAYER R"(,"surface":{})" "}", "\"surface\": needs a \"cell\""},
                      BadExtra{"{" LAYER R"(,"surface":{"cell":"../player"})" "}", "same folder"},
                      BadExtra{"{" LAYER R"(,"surface":{"cell":"no_such_cell"})" "}", "cell 'no_such_cell'"},
                      BadExtra{"{" LAYER R"(,"surface":{"cell":"floor_tiles"})" "}", "is a surface itself"},
                      BadExtra{"{" LAYER R"(,"surface":{"cell":"cell_tile","pixelsPerUnit":1000})" "}",
                               "\"pixelsPerUnit\""}));
#undef LAYER

TEST(Light, GameShapesCarryTheirLightAndDepth) {
    const std::string dir = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sprites/";
    for (const char* glowing : {"player_projectile", "enemy_bullet", "boss_bullet", "health_pickup", "boss_eye"})
        EXPECT_FALSE(engine::LoadSpriteShape(dir + glowing + ".json")->glows.empty()) << glowing;
    for (const char* standing : {"player", "bombbug", "turret", "sniper", "boss"})
        EXPECT_TRUE(engine::LoadSpriteShape(dir + standing + ".json")->shadow) << standing;
    for (const char* floor : {"floor_tiles", "floor_plates", "floor_grating", "floor_slabs", "floor_checker"})
        EXPECT_TRUE(engine::LoadSpriteShape(dir + floor + ".json")->surface) << floor;
}

}  // namespace
