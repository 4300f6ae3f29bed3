#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "backend/sdl/SdlRenderer.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"

namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::Rect;
using engine::SpriteRenderer;
using engine::Vec2;
using engine::sdl::OffscreenRenderer;

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};

::testing::AssertionResult Near(Color got, Color want) {
    // The largest single-channel difference decides, so one wrong channel cannot be averaged away
    // by two right ones. The limit of 0.02 is about 5 steps of 255, which leaves room for 8-bit
    // rounding. Alpha is not compared.
    const float d = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b)});
    if (d < 0.02f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << ", " << got.g << ", " << got.b << ") wanted ("
                                         << want.r << ", " << want.g << ", " << want.b << ")";
}

// A loose test for glyphs and trails, whose pixels may be blended with the black background: a
// grey of 0.15 per channel sums to 0.45 and counts as lit, while 0.05 sums to 0.15 and does not.
bool Lit(Color c) { return c.r + c.g + c.b > 0.3f; }

void WriteRenderText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(Render, OffscreenPrimitivesLandWhereDrawn) {
    OffscreenRenderer r(200, 100);
    ASSERT_EQ(r.OutputSize(), Vec2(200, 100));
    r.Clear(kBlack);
    r.FillRect({10, 10, 20, 20}, kRed);
    // Pixel (60, 43) is 7 px above the centre and so inside the radius of 10; (60, 63) is 13 px
    // below it.
    r.FillCircle({60, 50}, 10, kGreen);
    r.DrawLine({100, 80}, {180, 80}, 4, kBlue);
    // At y = 35 the left edge, from (150, 10) to (170, 40), has reached x = 150 + 20 * 25 / 30,
    // about 167, so (155, 35) is in the triangle's bounding box but outside the triangle.
    r.FillPolygon({{150, 10}, {190, 10}, {170, 40}}, kWhite);
    r.DrawRectOutline({100, 10, 40, 30}, kRed, 3);

    EXPECT_TRUE(Near(r.ReadPixel(20, 20), kRed));
    EXPECT_TRUE(Near(r.ReadPixel(5, 5), kBlack));
    EXPECT_TRUE(Near(r.ReadPixel(60, 50), kGreen));
    EXPECT_TRUE(Near(r.ReadPixel(60, 43), kGreen));
    EXPECT_TRUE(Near(r.ReadPixel(60, 63), kBlack)) << "outside the circle";
    EXPECT_TRUE(Near(r.ReadPixel(140, 80), kBlue));
    EXPECT_TRUE(Near(r.ReadPixel(140, 85), kBlack)) << "a 4 px line is 2 px each side";
    EXPECT_TRUE(Near(r.ReadPixel(170, 20), kWhite));
    EXPECT_TRUE(Near(r.ReadPixel(155, 35), kBlack)) << "beside the triangle";
    EXPECT_TRUE(Near(r.ReadPixel(101, 25), kRed)) << "outline edge";
    EXPECT_TRUE(Near(r.ReadPixel(120, 25), kBlack)) << "outline inside";
}

TEST(Render, TextLightsPixelsOnTheAlignedSide) {
    OffscreenRenderer r(200, 60);
    if (r.fontPath().empty()) GTEST_SKIP() << "no font installed";
    r.Clear(kBlack);
    const Vec2 size = r.MeasureText("Hello", 20);
    EXPECT_GT(size.x, 20);
    EXPECT_GT(size.y, 15);
    r.DrawText("Hello", {190, 10}, 20, kWhite, engine::TextAlign::Right);
    // The limits start at the far ends of the picture, so the first lit pixel replaces them. If
    // nothing is lit, the count check below fails.
    int lit = 0, minX = 200, maxX = 0, minY = 60;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (Lit(r.ReadPixel(x, y))) {
                ++lit;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
            }
    EXPECT_GT(lit, 30);
    EXPECT_LE(maxX, 190) << "right-aligned text ends at its x";
    // The cast drops the fraction of the measured width, and the extra pixel makes up for it: a
    // width of 45.6 allows x from 144 on, and the text would start at 144.4.
    EXPECT_GE(minX, 190 - static_cast<int>(size.x) - 1);
    EXPECT_GE(minY, 10) << "the top edge is at y";
}

// A world with a camera at the origin showing 5 units up and down: 10 px per unit on 200 x 100.
class RenderWorld : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("schildwacht-render-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(root_);
        WriteRenderText(root_ / "sprites/square.json", R"({"layers":[{"type":"rect","size":[1,1],"color":"#ffffff"}]})");
        // A grey body with a white marker towards the sprite's +y.
        WriteRenderText(root_ / "sprites/facing.json",
                  R"({"layers":[{"type":"rect","size":[1,1],"color":"#808080"},
                                {"type":"circle","center":[0,0.35],"radius":0.1,"color":"#ffffff"}]})");
        world_ = std::make_unique<engine::World>(root_.string());
        auto* cam = world_->CreateObject("Main Camera")->AddComponent<engine::Camera>();
        cam->backgroundColor = kBlack;
    }
    void TearDown() override {
        world_.reset();
        engine::Camera::SetOutputSize({1280, 720});  // drawing set it to this test's output
        engine::ClearSpriteShapeCache();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    SpriteRenderer* Sprite(const char* shape, Vec2 at, Color c, int order = 0) {
        engine::GameObject* o = world_->CreateObject(shape);
        o->transform().SetPosition(at);
        auto* s = o->AddComponent<SpriteRenderer>();
        engine::WriteField(*s, "shape", shape);
        s->color = c;
        s->sortingOrder = order;
        return s;
    }
    void Draw() { engine::RenderSystem::Draw(*world_, out_); }

    fs::path root_;
    std::unique_ptr<engine::World> world_;
    // With the camera at the origin, world (x, y) lands on pixel (100 + 10x, 50 - 10y): world y
    // points up, pixel y points down.
    OffscreenRenderer out_{200, 100};
};

TEST_F(RenderWorld, SpriteSitsAtItsWorldPlaceTintedAndTurned) {
    Sprite("square", {2, 1}, kGreen);  // → pixels (120, 40), a 10 px square
    SpriteRenderer* facing = Sprite("facing", {-5, 0}, kWhite);
    // Doubling the size puts the marker 0.35 * 2 = 0.7 units, or 7 px, from the sprite's centre at
    // pixel (50, 50): above it at first, to its left after the turn.
    facing->size = {2, 2};
    facing->transform().SetRotation(90);  // counter-clockwise: the marker turns to the left
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(120, 40), kGreen));
    EXPECT_TRUE(Near(out_.ReadPixel(80, 60), kBlack)) << "nothing at the mirrored place";
    EXPECT_TRUE(Near(out_.ReadPixel(50 - 7, 50), kWhite)) << "marker after the turn";
    // The turned body still covers this spot, so it shows the grey #808080, 128 / 255 or about
    // 0.502 per channel, and not the background.
    EXPECT_TRUE(Near(out_.ReadPixel(50, 50 - 7), Color{0.5f, 0.5f, 0.5f, 1})) << "marker's place before the turn";

}

// A sprite off screen is skipped, but not while its rim still reaches onto it.
TEST_F(RenderWorld, ASpriteWhoseRimReachesTheScreenIsDrawn) {
    WriteRenderText(root_ / "sprites/rimmed.json",
              R"({"outline":{"width":0.25,"color":"#ff0000"},"layers":[{"type":"rect","size":[1,1],"color":"#ffffff"}]})");
    // 10 px a unit, the screen's left edge at x -10: the layers end 3 px short of it, the
    // 10 px rim reaches 7 px in.
    SpriteRenderer* s = Sprite("rimmed", {-12.3f, 0}, kWhite);
    s->size = {4, 4};
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(3, 50), Color{1, 0, 0, 1})) << "the rim";
    EXPECT_TRUE(Near(out_.ReadPixel(12, 50), kBlack)) << "nothing beyond it";
}

TEST_F(RenderWorld, LaterSortingOrderDrawsOnTopThenLaterCreation) {
    // Red has the higher order but is created before green, so creation order alone would give
    // another picture. The stack from the bottom is green, red, blue.
    SpriteRenderer* red = Sprite("square", {0, 0}, kRed, 1);
    Sprite("square", {0, 0}, kGreen, 0);
    SpriteRenderer* blue = Sprite("square", {0, 0}, kBlue, 1);
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(100, 50), kBlue)) << "equal orders: the later one on top";
    // Now green and blue share order 0 and red alone has 1, so red comes out on top although blue
    // was created later.
    blue->sortingOrder = 0;
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(100, 50), kRed));
    red->gameObject().SetActive(false);
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(100, 50), kBlue)) << "an inactive sprite is not drawn";
}

TEST_F(RenderWorld, CameraPlacementMovesTheWorld) {
    Sprite("square", {10, 0}, kRed);
    auto* cam = engine::Camera::main(*world_);
    // From its default place the camera would show x = 10 at pixel 200, just off the right edge;
    // moved there, it shows the square in the middle, from pixel 90 to 110.
    cam->transform().SetPosition({10, 0});
    cam->orthographicSize = 2.5f;  // 20 px per unit: the 1-unit square is 20 px wide
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(100, 50), kRed));
    EXPECT_TRUE(Near(out_.ReadPixel(108, 50), kRed));
    EXPECT_TRUE(Near(out_.ReadPixel(112, 50), kBlack));
}

TEST_F(RenderWorld, LineShowsBetweenItsPointsOnlyWhileEnabled) {
    auto* line = world_->CreateObject("Aim")->AddComponent<engine::LineRenderer>();
    // The points map to pixels (60, 30) and (140, 30), and a width of 0.4 is 4 px, so the line
    // covers about y = 28 to 32.
    line->SetPosition(0, {-4, 2});
    line->SetPosition(1, {4, 2});
    line->width = 0.4f;
    line->color = kRed;
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(100, 30), kRed));
    EXPECT_TRUE(Near(out_.ReadPixel(100, 35), kBlack));
    EXPECT_TRUE(Near(out_.ReadPixel(150, 30), kBlack)) << "past point 1";
    engine::WriteField(*line, "enabled", false);
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(100, 30), kBlack));
}

TEST_F(RenderWorld, TrailRecordsWhileEmittingAndFadesAway) {
    engine::GameObject* runner = world_->CreateObject("Runner");
    auto* trail = runner->AddComponent<engine::TrailRenderer>();
    trail->time = 0.5f;
    trail->width = 0.6f;
    trail->color = kWhite;
    // Eleven frames of 0.02 s take 0.22 s, less than the trail's 0.5 s, so no point has expired
    // yet. The runner moves before each frame, so that frame sees a new position.
    for (int i = 0; i <= 10; ++i) {
        runner->transform().SetPosition({-5.0f + 0.5f * static_cast<float>(i), 0});
        world_->Frame(0.02f);
    }
    EXPECT_GT(trail->pointCount(), 5u);
    Draw();
    EXPECT_TRUE(Lit(out_.ReadPixel(95, 50))) << "just behind the runner at (0, 0)";
    EXPECT_TRUE(Near(out_.ReadPixel(95, 60), kBlack));

    trail->emitting = false;
    // Thirty frames take 0.6 s, longer than the 0.5 s a point lives, and with emission off no new
    // ones replace those that expire.
    for (int i = 0; i < 30; ++i) world_->Frame(0.02f);
    EXPECT_EQ(trail->pointCount(), 0u);
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(95, 50), kBlack));
}

TEST_F(RenderWorld, PngSpriteRoundTripsThroughSavePngAndMirrors) {
    {
        OffscreenRenderer img(20, 20);
        img.Clear(kRed);
        img.FillRect({10, 0, 10, 20}, kBlue);  // left red, right blue
        ASSERT_TRUE(img.SavePng((root_ / "sprites/halves.png").string()));
    }
    engine::GameObject* o = world_->CreateObject("Picture");
    auto* s = o->AddComponent<SpriteRenderer>();
    // The picture was saved before this line, so the name refers to a file that exists under the
    // root.
    engine::WriteField(*s, "image", "halves.png");
    s->size = {4, 4};  // 40 px square around (100, 50)
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(90, 50), kRed));
    EXPECT_TRUE(Near(out_.ReadPixel(110, 50), kBlue));
    s->flipX = true;
    s->color = {1, 1, 1, 1};
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(90, 50), kBlue));
    EXPECT_TRUE(Near(out_.ReadPixel(110, 50), kRed));
    // The flip is undone so that the red half is on the left again; the tint check below relies on
    // that.
    s->flipX = false;
    s->color = {0, 1, 1, 1};  // the tint multiplies: red turns black, blue stays blue
    Draw();
    EXPECT_TRUE(Near(out_.ReadPixel(90, 50), kBlack));
    EXPECT_TRUE(Near(out_.ReadPixel(110, 50), kBlue));
}

TEST_F(RenderWorld, MissingImageIsOneErrorLineAndNoCrash) {
    std::vector<std::string> errors;
    // The listener holds a reference to the local vector, so it must be removed before the test
    // can return. That is why the assertion comes after the removal.
    const int id = engine::log::AddListener([&](engine::log::Level l, const std::string& line) {
        if (l == engine::log::Level::Error) errors.push_back(line);
    });
    auto* s = world_->CreateObject("Ghost")->AddComponent<SpriteRenderer>();
    s->image = {"ghost.png", (root_ / "sprites/ghost.png").string()};
    Draw();
    // The second draw shows that the failed load is remembered: trying again each time would log a
    // second line.
    Draw();
    engine::log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ghost.png"), std::string::npos);
}

// Every shape the game ships parses, and draws something at its centre region.
class GameShapes : public ::testing::TestWithParam<std::string> {};

TEST_P(GameShapes, ParsesAndDrawsInsideItsBox) {
    const std::string path = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sprites/" + GetParam() + ".json";
    std::shared_ptr<const engine::SpriteShape> shape;
    // A fatal check, because the shape is dereferenced right after it.
    ASSERT_NO_THROW(shape = engine::LoadSpriteShape(path));
    const Rect b = shape->bounds;
    // Shapes are authored in a box from -0.5 to 0.5 on both axes; the extra 0.01 absorbs float
    // rounding.
    EXPECT_GE(b.x, -0.51f);
    EXPECT_GE(b.y, -0.51f);
    EXPECT_LE(b.x + b.w, 0.51f);
    EXPECT_LE(b.y + b.h, 0.51f);

    OffscreenRenderer r(64, 64);
    r.Clear(kBlack);
    // The three vectors are the origin and the images of the x and y axes. The unit box becomes 60
    // px wide, centred in the picture with y up: (0.5, 0.5) lands on (62, 2).
    engine::DrawSpriteShape(r, *shape, {{32, 32}, {60, 0}, {0, -60}}, kWhite);
    int lit = 0;
    // Every second pixel each way gives 32 * 32 = 1024 samples, so more than 8 lit ones stand for
    // roughly 36 pixels. A shape drawn almost black would fail here too.
    for (int y = 0; y < 64; y += 2)
        for (int x = 0; x < 64; x += 2) lit += Lit(r.ReadPixel(x, y)) ? 1 : 0;
    EXPECT_GT(lit, 8) << GetParam() << " is hardly visible";
}

// The names are listed by hand, so a new shape file is not tested until it is added here.
INSTANTIATE_TEST_SUITE_P(Render, GameShapes,
                         ::testing::Values("player", "player_idle2", "shield", "player_projectile", "enemy_bullet",
                                           "bombbug", "bombbug_walk", "turret", "turret_base", "turret_head",
                                           "sniper", "sniper_aim", "boss", "boss_eye", "door", "wall", "floor",
                                           "health_pickup"));

// A malformed shape text and a fragment that the resulting error message must contain.
struct BadShape {
    const char* text;
    const char* message;
};

class BadShapes : public ::testing::TestWithParam<BadShape> {};

TEST_P(BadShapes, ErrorNamesTheLayerAndTheFault) {
    // Caught by hand because the message matters as well as the type.
    try {
        engine::ParseSpriteShape(GetParam().text, "sprites/bad.json");
        FAIL() << "parsed";
    } catch (const engine::ShapeError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

// Layers are numbered from 0, so the bad second layer is reported as layer 1. In the polygon case
// (0.2, 0.2) lies on the origin's side of the line from (1, 0) to (0, 1), which dents the outline
// inwards.
INSTANTIATE_TEST_SUITE_P(
    Render, BadShapes,
    ::testing::Values(
        BadShape{R"({"layers":[{"type":"circle","radius":1,"color":"#fff"}]})", "layer 0: \"color\""},
        BadShape{R"({"layers":[{"type":"rect","size":[1,1],"color":"#ffffff"},{"type":"blob","color":"#ffffff"}]})",
                 "layer 1: unknown layer type"},
        BadShape{R"({"layers":[{"type":"polygon","color":"#ffffff","points":[[0,0],[1,0],[0.2,0.2],[0,1]]}]})",
                 "not convex"},
        BadShape{R"({"layers":[{"type":"circle","color":"#ffffff"}]})", "needs \"radius\""},
        BadShape{R"({"layers":[]})", "at least one layer"},
        BadShape{R"({"shapes":[]})", "{\"layers\""}));

}  // namespace
