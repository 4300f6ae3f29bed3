// What the SDL renderer gathers before handing it to SDL: shapes drawn one after another go as
// one call, anything else drawn in between keeps its place, and shadows keep their darkness.
#include <gtest/gtest.h>

#include "backend/sdl/SdlRenderer.h"

namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using engine::sdl::OffscreenRenderer;

void ExpectColour(Color got, Color want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 0.02f) << where;
    EXPECT_NEAR(got.g, want.g, 0.02f) << where;
    EXPECT_NEAR(got.b, want.b, 0.02f) << where;
}

std::vector<Vec2> Square(Vec2 at, float half) {
    return {{at.x - half, at.y - half}, {at.x + half, at.y - half}, {at.x + half, at.y + half}, {at.x - half, at.y + half}};
}

TEST(DrawBatch, ShapesInARowAreOneCallAndWhatComesBetweenKeepsItsPlace) {
    OffscreenRenderer r(200, 100);
    r.Clear({1, 1, 1, 1});
    r.ResetDrawCalls();
    const Color green{0, 1, 0, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    for (int i = 0; i < 8; ++i) r.FillPolygon(Square({15.0f + 20.0f * static_cast<float>(i), 30}, 8), green);
    r.FillCircle({100, 70}, 10, green);
    r.DrawLine({10, 90}, {190, 90}, 4, green);
    EXPECT_EQ(r.drawCalls(), 0) << "gathered";
    r.FillRect({0, 20, 40, 20}, red);  // over the first two squares
    EXPECT_EQ(r.drawCalls(), 2) << "the shapes so far in one call, then the rectangle";
    r.FillCircle({15, 30}, 4, blue);  // over the rectangle again
    ExpectColour(r.ReadPixel(15, 30), blue, "the circle drawn last");
    ExpectColour(r.ReadPixel(15, 24), red, "the rectangle over the square under it");
    ExpectColour(r.ReadPixel(55, 30), green, "a square nothing covers");
    ExpectColour(r.ReadPixel(100, 70), green, "the circle in the first call");
    ExpectColour(r.ReadPixel(100, 90), green, "the line in the first call");
    EXPECT_EQ(r.drawCalls(), 3);
}

TEST(DrawBatch, TranslucentShapesBlendAndOpaqueOnesCover) {
    OffscreenRenderer r(100, 100);
    r.Clear({1, 1, 1, 1});
    r.FillPolygon(Square({30, 50}, 20), {0, 0, 0, 1});
    r.FillPolygon(Square({30, 50}, 10), {1, 1, 1, 0.5f});  // half white over black
    r.FillPolygon(Square({70, 50}, 20), {1, 0, 0, 0.5f});  // half red over white
    r.FillPolygon(Square({70, 50}, 10), {0, 0, 1, 1});     // opaque blue over that
    ExpectColour(r.ReadPixel(30, 50), {0.5f, 0.5f, 0.5f, 1}, "half white on black");
    ExpectColour(r.ReadPixel(45, 50), {0, 0, 0, 1}, "the black square");
    ExpectColour(r.ReadPixel(85, 50), {1, 0.5f, 0.5f, 1}, "half red on white");
    ExpectColour(r.ReadPixel(70, 50), {0, 0, 1, 1}, "opaque blue covers");
    r.FillRect({0, 90, 100, 10}, {0, 0, 0, 0.5f});
    ExpectColour(r.ReadPixel(50, 95), {0.5f, 0.5f, 0.5f, 1}, "a half black rectangle on white");
}

// Translucent shapes are drawn a row of pixels at a time: the same pixels as opaque ones, and
// overlapping shapes of one colour still each add their share.
TEST(DrawBatch, TranslucentShapesCoverWhatOpaqueOnesCover) {
    const std::vector<Vec2> triangle = {{20, 10}, {90, 40}, {35, 85}};
    for (int shape = 0; shape < 2; ++shape) {
        int covered[2] = {0, 0};
        for (int translucent = 0; translucent < 2; ++translucent) {
            OffscreenRenderer r(100, 100);
            r.Clear({1, 1, 1, 1});
            const Color c{0, 0, 0, translucent ? 0.5f : 1.0f};
            if (shape == 0) r.FillCircle({50.3f, 49.6f}, 30, c);
            else r.FillPolygon(triangle, c);
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 100; ++x) covered[translucent] += r.ReadPixel(x, y).r < 0.9f ? 1 : 0;
        }
        EXPECT_GT(covered[0], 1000) << shape;
        EXPECT_NEAR(covered[1], covered[0], covered[0] * 0.01) << (shape == 0 ? "circle" : "triangle");
    }
    OffscreenRenderer r(100, 100);
    r.Clear({1, 1, 1, 1});
    r.ResetDrawCalls();
    r.FillPolygon(Square({40, 50}, 20), {0, 0, 0, 0.5f});
    r.FillCircle({60, 50}, 15, {0, 0, 0, 0.5f});
    ExpectColour(r.ReadPixel(50, 50), {0.25f, 0.25f, 0.25f, 1}, "both halves");
    ExpectColour(r.ReadPixel(30, 50), {0.5f, 0.5f, 0.5f, 1}, "the square alone");
    ExpectColour(r.ReadPixel(70, 50), {0.5f, 0.5f, 0.5f, 1}, "the circle alone");
    EXPECT_EQ(r.drawCalls(), 1) << "one colour, one call";
}

TEST(DrawBatch, BigUnturnedRectanglesCoverExactlyTheirBox) {
    // Corners in either order, big enough to be filled as a rectangle, and a small one.
    struct Case {
        std::vector<Vec2> points;
        Rect box;
    };
    const Case cases[] = {
        {{{20, 10}, {180, 10}, {180, 90}, {20, 90}}, {20, 10, 160, 80}},
        {{{180, 90}, {180, 10}, {20, 10}, {20, 90}}, {20, 10, 160, 80}},
        {{{50, 40}, {60, 40}, {60, 50}, {50, 50}}, {50, 40, 10, 10}},
    };
    for (const Case& c : cases) {
        OffscreenRenderer r(200, 100);
        r.Clear({1, 1, 1, 1});
        r.FillPolygon(c.points, {0, 0, 0, 1});
        const Rect& b = c.box;
        ExpectColour(r.ReadPixel(static_cast<int>(b.x + 1), static_cast<int>(b.y + 1)), {0, 0, 0, 1}, "top-left inside");
        ExpectColour(r.ReadPixel(static_cast<int>(b.x + b.w - 2), static_cast<int>(b.y + b.h - 2)), {0, 0, 0, 1},
                     "bottom-right inside");
        ExpectColour(r.ReadPixel(static_cast<int>(b.x - 2), static_cast<int>(b.y + 2)), {1, 1, 1, 1}, "left of it");
        ExpectColour(r.ReadPixel(static_cast<int>(b.x + b.w + 1), static_cast<int>(b.y + 2)), {1, 1, 1, 1}, "right of it");
        ExpectColour(r.ReadPixel(static_cast<int>(b.x + 2), static_cast<int>(b.y + b.h + 1)), {1, 1, 1, 1}, "below it");
    }
    // A big turned square is no rectangle: the corners of its box stay clear.
    OffscreenRenderer r(200, 200);
    r.Clear({1, 1, 1, 1});
    r.FillPolygon({{60, 20}, {180, 60}, {140, 180}, {20, 140}}, {0, 0, 0, 1});
    ExpectColour(r.ReadPixel(100, 100), {0, 0, 0, 1}, "the middle");
    ExpectColour(r.ReadPixel(138, 22), {1, 1, 1, 1}, "above its top edge");
    ExpectColour(r.ReadPixel(62, 178), {1, 1, 1, 1}, "below its bottom edge");
}

TEST(DrawBatch, ShadowQuadsKeepTheirDarkness) {
    OffscreenRenderer r(300, 100);
    r.Clear({1, 1, 1, 1});
    const float alphas[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        const float x = 20.0f + 100.0f * static_cast<float>(i);
        const Vec2 corners[4] = {{x, 20}, {x + 60, 20}, {x + 60, 80}, {x, 80}};
        r.AddShadowQuad(corners, 8, {0, 0, 0, alphas[i]});
    }
    r.FlushShadows();
    for (int i = 0; i < 3; ++i) {
        const Color c = r.ReadPixel(50 + 100 * i, 50);
        EXPECT_NEAR(c.r, 1 - alphas[i], 0.03f) << "the middle of shadow " << i;
    }
}

}  // namespace
