/*
 * Checks how anchored rectangles turn into canvas units, then output pixels, then draw calls. The
 * plain tests call the static rules, RectTransform::Resolve and Canvas::ScaleFor, on tables of
 * numbers. The fixture tests build a small tree under an 800 x 600 canvas, run a frame or a layout
 * pass and read the resulting rectangles back. The drawing tests swap in a renderer that records
 * its fills, so draw order shows as a list of red values. Canvas rectangles have y pointing up,
 * while node screen rectangles and fills have y pointing down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "UiFixture.h"
#include "engine/ui/Image.h"

using namespace engine;
using namespace engine::ui;
using ui_test::Place;
using ui_test::UiFixture;

namespace {

// Compares within a thousandth of a unit, since the rectangles come out of float products. A
// failure is reported at these lines whoever called, so the text in what is the only thing that
// tells one table row from another.
void ExpectRect(const UIRect& got, const UIRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << what;
}

// The size is the parent's size times the anchor span, plus the size argument. The pivot picks a
// point between the two anchors, the position shifts it, and the rectangle is laid so that its own
// pivot lands there.
TEST(UiLayout, AnchorsPivotPositionAndSizeResolveInsideTheParent) {
    // A parent away from the origin, so a rule that forgets the parent's corner shows.
    const UIRect parent{100, 50, 400, 200};
    struct Case {
        const char* what;
        Vec2 aMin, aMax, pivot, pos, size;
        UIRect want;
    };
    // Partial stretch, traced: the anchors span half of 400, so the width is 200 + 10 = 210, and
    // pivot x 0 puts the left edge at 100 + 0.25 * 400 = 200. Vertically the anchors meet at 50 +
    // 0.5 * 200 = 150, and pivot y 1 hangs the 40 units below that, so y is 110.
    const Case cases[] = {
        {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {250, 125, 100, 50}},
        {"lower-left corner, offset", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {110, 70, 30, 40}},
        {"upper-right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 20}, {445, 225, 50, 20}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {110, 55, 380, 190}},
        {"bottom bar stretched across", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 30}, {100, 60, 400, 30}},
        {"partial stretch, top-left pivot", {0.25f, 0.5f}, {0.75f, 0.5f}, {0, 1}, {0, 0}, {10, 40}, {200, 110, 210, 40}},
    };
    for (const Case& c : cases)
        ExpectRect(RectTransform::Resolve(parent, c.aMin, c.aMax, c.pivot, c.pos, c.size), c.want, c.what);
}

class UiTree : public UiFixture {};

TEST_F(UiTree, ChildrenLayOutInsideTheirParentsRect) {
    // A panel in the upper-right quarter; a grouping object without a RectTransform passes the
    // panel's rect through to the button below it.
    GameObject* panel = Element("Panel", nullptr, {.anchorMin = {0.5f, 0.5f}, .anchorMax = {1, 1}, .size = {0, 0}});
    GameObject* group = world->CreateObject("Group", panel);
    // Anchored and pivoted at the panel's lower-right corner (800, 300): the right edge sits 10
    // units in at 790, so x is 790 - 80 = 710, and y is 300 + 10 = 310.
    GameObject* button = Element("Button", group, {.anchorMin = {1, 0}, .anchorMax = {1, 0}, .pivot = {1, 0},
                                                   .pos = {-10, 10}, .size = {80, 40}});
    ExpectRect(panel->GetComponent<RectTransform>()->rect(), {400, 300, 400, 300}, "panel");
    ExpectRect(RectOf(*group), {400, 300, 400, 300}, "group");
    ExpectRect(button->GetComponent<RectTransform>()->rect(), {710, 310, 80, 40}, "button");

    // The canvas follows the output: at a wider output the panel's quarter widens with it.
    renderer = std::make_unique<NullRenderer>(Vec2{1600, 600});
    canvas->matchWidthOrHeight = 1;  // keep the height: the canvas becomes 1600 x 600 units
    // Rectangles follow the new output only once a frame has run with it. The panel then starts at
    // half of 1600, and the button keeps its 10 unit gap from the right edge: 1600 - 10 - 80 =
    // 1510.
    Frame();
    ExpectRect(panel->GetComponent<RectTransform>()->rect(), {800, 300, 800, 300}, "panel, wide output");
    ExpectRect(button->GetComponent<RectTransform>()->rect(), {1510, 310, 80, 40}, "button, wide output");
}

// One element has its anchors together and one has them apart, because the same requested width
// needs a different sizeDelta in each case.
TEST_F(UiTree, SetSizeWithCurrentAnchorsChangesOnlyThatAxis) {
    GameObject* fixed = Element("Fixed", nullptr, {.anchorMin = {0.5f, 0.5f}, .anchorMax = {0.5f, 0.5f},
                                                   .pivot = {0, 0.5f}, .pos = {20, 0}, .size = {100, 50}});
    GameObject* stretched = Element("Stretched", nullptr, {.anchorMin = {0.25f, 0}, .anchorMax = {0.75f, 1},
                                                           .pos = {0, 0}, .size = {0, -100}});
    for (GameObject* o : {fixed, stretched}) {
        auto* rt = o->GetComponent<RectTransform>();
        // Copies taken before the resize, so the checks below compare against the authored values
        // and not against whatever the call left behind.
        const Vec2 aMin = rt->anchorMin, aMax = rt->anchorMax, pivot = rt->pivot, pos = rt->anchoredPosition;
        const UIRect before = rt->rect();
        rt->SetSizeWithCurrentAnchors(Axis::Horizontal, 600);
        const UIRect after = rt->rect();
        EXPECT_FLOAT_EQ(after.width, 600) << o->name();
        EXPECT_FLOAT_EQ(after.height, before.height) << o->name();
        EXPECT_FLOAT_EQ(after.y, before.y) << o->name();
        // Grows about the pivot; the anchors and position stay as authored.
        EXPECT_FLOAT_EQ(after.x + after.width * pivot.x, before.x + before.width * pivot.x) << o->name();
        EXPECT_EQ(rt->anchorMin, aMin);
        EXPECT_EQ(rt->anchorMax, aMax);
        EXPECT_EQ(rt->anchoredPosition, pos);
    }
    // A stretched element keeps only the difference from the width between its anchors.
    EXPECT_FLOAT_EQ(stretched->GetComponent<RectTransform>()->sizeDelta.x, 600 - 400);
    // The second axis is resized after the first, so the width of 600 set in the loop has to
    // survive it.
    fixed->GetComponent<RectTransform>()->SetSizeWithCurrentAnchors(Axis::Vertical, 75);
    EXPECT_FLOAT_EQ(fixed->GetComponent<RectTransform>()->rect().height, 75);
    EXPECT_FLOAT_EQ(fixed->GetComponent<RectTransform>()->rect().width, 600);
}

// Each axis gives a ratio of screen to reference, and match blends the logarithms of the two. For
// 1600 x 600 the ratios are 2 and 1; at match 0.5 the result is the square root of 2, about 1.414,
// where a plain average would give 1.5. Doubling one axis and halving the other therefore cancel
// out at the middle.
TEST(UiCanvas, ScaleBlendsWidthAndHeightMatchInLogSpace) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    };
    const Vec2 ref{800, 600};
    const Case cases[] = {
        {{800, 600}, 0.0f, 1.0f},   {{1600, 1200}, 0.7f, 2.0f}, {{1600, 600}, 0.0f, 2.0f},
        {{1600, 600}, 1.0f, 1.0f},  {{1600, 600}, 0.5f, std::sqrt(2.0f)}, {{400, 600}, 0.0f, 0.5f},
        {{400, 600}, 1.0f, 1.0f},   {{1600, 600}, 3.0f, 1.0f},  // match is clamped to 0..1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Canvas::ScaleFor(c.screen, ref, c.match), c.scale, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
}

TEST_F(UiTree, CanvasUnitsMapToOutputPixelsWithYDown) {
    // Both 1600 / 800 and 1200 / 600 are 2, so the scale is 2 whatever the canvas's match value
    // is.
    renderer = std::make_unique<NullRenderer>(Vec2{1600, 1200});  // scale 2
    GameObject* e = Element("E", nullptr, {.pivot = {0, 0}, .pos = {10, 20}, .size = {100, 50}});
    const auto nodes = UISystem::Layout(*world, renderer->OutputSize());
    // The list holds the canvas's own node first and the element after it. This has to be an
    // ASSERT because the next lines index the second entry.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].object, e);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    EXPECT_FLOAT_EQ(nodes[1].screen.x, 20);
    // The top edge is at canvas height 20 + 50 = 70, which is 140 pixels above the bottom of the
    // output. Measured downwards from the top that is 1200 - 140 = 1060.
    EXPECT_FLOAT_EQ(nodes[1].screen.y, 1200 - (20 + 50) * 2);
    EXPECT_FLOAT_EQ(nodes[1].screen.w, 200);
    EXPECT_FLOAT_EQ(nodes[1].screen.h, 100);
}

// Keeps every filled rectangle, by colour.
class RecordingRenderer : public Renderer {
public:
    struct Fill {
        Rect rect;
        Color color;
    };
    // Grows over every frame drawn; neither Clear nor Present empties it. A test that looks at a
    // second frame has to clear it first.
    std::vector<Fill> fills;
    std::vector<std::string> texts;
    Vec2 OutputSize() const override { return {800, 600}; }
    void Clear(Color) override {}
    void FillRect(const Rect& r, Color c) override { fills.push_back({r, c}); }
    void DrawRectOutline(const Rect&, Color, float) override {}
    void FillCircle(Vec2, float, Color) override {}
    void FillPolygon(const std::vector<Vec2>&, Color) override {}
    void DrawLine(Vec2, Vec2, float, Color) override {}
    void DrawImage(const std::string&, const Rect&, float, Color) override {}
    void DrawText(const std::string& t, Vec2, float, Color, TextAlign) override { texts.push_back(t); }
    // Every byte counts as one px-wide square, which keeps text sizes predictable without a font.
    Vec2 MeasureText(const std::string& t, float px) override { return {static_cast<float>(t.size()) * px, px}; }
    void Present() override {}

    // The tests give each image its own red value, so the reds in fill order name the elements in
    // the order they were drawn.
    std::vector<float> Reds() const {
        std::vector<float> r;
        for (const Fill& f : fills) r.push_back(f.color.r);
        return r;
    }
};

class UiDraw : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Swapped in after the base SetUp has finished, so nothing done there can replace it.
        renderer = std::make_unique<RecordingRenderer>();
    }
    // The cast is unchecked: it holds only while renderer is the object made in SetUp, so a test
    // on this fixture must not install another kind of renderer.
    RecordingRenderer& rec() { return static_cast<RecordingRenderer&>(*renderer); }
    GameObject* Filled(const std::string& name, GameObject* parent, float red, const Place& p = {}) {
        GameObject* o = Element(name, parent, p);
        o->AddComponent<Image>()->color = {red, 0, 0, 1};
        return o;
    }
};

// The walk is depth first: A, its child A1, then A's sibling B. UnderHidden is never deactivated
// itself; it drops out because its parent is inactive.
TEST_F(UiDraw, ParentsBeforeChildrenAndInactiveSubtreesSkipped) {
    GameObject* a = Filled("A", nullptr, 0.1f);
    Filled("A1", a, 0.2f);
    GameObject* hidden = Filled("Hidden", a, 0.3f);
    Filled("UnderHidden", hidden, 0.4f);
    Filled("B", nullptr, 0.5f);
    hidden->SetActive(false);
    Frame();
    EXPECT_EQ(rec().Reds(), (std::vector<float>{0.1f, 0.2f, 0.5f}));

    // Without this the three fills of the first frame would still be in the list.
    rec().fills.clear();
    canvasObject->SetActive(false);  // a hidden canvas draws nothing at all
    Frame();
    EXPECT_TRUE(rec().fills.empty());
}

// Order 5 draws before order 10, so High comes first although Low and its canvas were created
// earlier.
TEST_F(UiDraw, CanvasesDrawInSortingOrder) {
    Filled("Low", nullptr, 0.1f);
    GameObject* top = world->CreateObject("Overlay");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    Filled("High", top, 0.9f);
    canvas->sortingOrder = 10;  // the fixture's canvas now draws last
    Frame();
    EXPECT_EQ(rec().Reds(), (std::vector<float>{0.9f, 0.1f}));
}

// A bar drawn by scaling its object horizontally about a left pivot keeps its left edge.
TEST_F(UiDraw, ObjectScaleActsAboutThePivotAndOnChildren) {
    // The unscaled bar runs from x 100 to 500. The scale of 0.25 shrinks its 400 units to 100
    // about the left pivot, so x stays at 100; the y scale is 1, so the height stays 20.
    GameObject* bar = Filled("Bar", nullptr, 0.1f, {.pivot = {0, 0.5f}, .pos = {100, 300}, .size = {400, 20}});
    Filled("Tip", bar, 0.2f, {.anchorMin = {1, 0.5f}, .anchorMax = {1, 0.5f}, .size = {20, 20}});
    bar->transform().SetLocalScale({0.25f, 1});
    Frame();
    ASSERT_EQ(rec().fills.size(), 2u);
    // References into the vector, good only until another frame appends to it.
    const Rect& b = rec().fills[0].rect;
    EXPECT_FLOAT_EQ(b.x, 100);
    EXPECT_FLOAT_EQ(b.w, 100);
    EXPECT_FLOAT_EQ(b.h, 20);
    const Rect& tip = rec().fills[1].rect;
    EXPECT_FLOAT_EQ(tip.x + tip.w * 0.5f, 200);  // follows the bar's scaled right end
    // The child inherits the horizontal scale: 20 * 0.25 = 5.
    EXPECT_FLOAT_EQ(tip.w, 5);
}

}  // namespace
