// The menus' skin: which look a button shows for its state, what the UI draws for it (a baked
// face per look, the focus ring on the face instead of the plain outline, a label that sinks with
// a pressed face), and slides that move the drawing but never the place a touch finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Skin.h"
#include "engine/ui/SlideIn.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;
using ui_test::Place;
using ui_test::UiFixture;

namespace {

// Keeps the baked pieces drawn (by key and where), the outlines and where text went.
class BakeRecorder final : public Renderer {
public:
    struct Piece {
        std::string key;
        Rect at;
    };
    std::vector<Piece> pieces;
    std::vector<Rect> outlines;
    std::vector<Vec2> texts;

    Vec2 output{800, 600};
    Vec2 OutputSize() const override { return output; }
    void Clear(Color) override {}
    void FillRect(const Rect&, Color) override {}
    void DrawRectOutline(const Rect& r, Color, float) override { outlines.push_back(r); }
    void FillCircle(Vec2, float, Color) override {}
    void FillPolygon(const std::vector<Vec2>&, Color) override {}
    void DrawLine(Vec2, Vec2, float, Color) override {}
    void DrawImage(const std::string&, const Rect&, float, Color) override {}
    void DrawText(const std::string&, Vec2 pos, float, Color, TextAlign) override { texts.push_back(pos); }
    Vec2 MeasureText(const std::string& t, float px) override { return {static_cast<float>(t.size()) * px, px}; }
    void Present() override {}
    bool DrawBaked(const std::string& key, Vec2, const std::function<void(Renderer&)>&, const Vec2 (&q)[4],
                   Color) override {
        pieces.push_back({key, {q[0].x, q[0].y, q[2].x - q[0].x, q[2].y - q[0].y}});
        return true;
    }
    // The looks of the button faces drawn, in order.
    std::vector<std::string> Faces() const {
        std::vector<std::string> out;
        for (const Piece& p : pieces)
            if (p.key.rfind("ui-button:", 0) == 0) out.push_back(p.key.substr(10, p.key.find(':', 10) - 10));
        return out;
    }
    void Clear() {
        pieces.clear();
        outlines.clear();
        texts.clear();
    }
};

class Skin : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        renderer = std::make_unique<BakeRecorder>();
    }
    BakeRecorder& rec() { return static_cast<BakeRecorder&>(*renderer); }
    Button* SkinnedButton(const std::string& name, Vec2 pos, ImageStyle style = ImageStyle::Button) {
        GameObject* o = Element(name, nullptr, {.pos = pos, .size = {200, 60}});
        Image* img = o->AddComponent<Image>();
        img->color = {0.2f, 0.3f, 0.4f, 1};
        img->style = style;
        GameObject* label = Element("Label", o, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
        Text* t = label->AddComponent<Text>();
        t->text = name;
        t->alignment = TextAnchor::MiddleCenter;
        return o->AddComponent<Button>();
    }
    void Key(const std::string& k) {
        Input::SetKey(k, true);
        Frame();
        Input::SetKey(k, false);
        Frame();
    }
};

TEST_F(Skin, TheLookFollowsTheButtonsStateDisabledOverPressedOverFocused) {
    Button* b = SkinnedButton("B", {400, 300});
    const Rect at{300, 270, 200, 60};
    struct Case {
        bool interactable, pressed, focused;
        ButtonLook look;
    };
    const Case cases[] = {
        {true, false, false, ButtonLook::Normal},    {true, false, true, ButtonLook::Focused},
        {true, true, false, ButtonLook::Pressed},    {true, true, true, ButtonLook::Pressed},
        {false, false, true, ButtonLook::Disabled},  {false, true, true, ButtonLook::Disabled},
    };
    for (const Case& c : cases) {
        b->interactable = true;
        b->OnPointerUp({.id = 0, .position = {0, 0}}, {at});  // lifted outside: no click, not held
        if (c.pressed) b->OnPointerDown({.id = 0, .position = {400, 300}}, {at});
        b->interactable = c.interactable;
        EXPECT_EQ(LookOf(*b, c.focused), c.look)
            << "interactable " << c.interactable << " pressed " << c.pressed << " focused " << c.focused;
    }
}

TEST_F(Skin, TheFocusedFaceCarriesTheRingAndAPressedFaceSinksItsLabel) {
    SkinnedButton("Top", {400, 400});
    SkinnedButton("Bottom", {400, 200});
    Frame();
    EXPECT_EQ(rec().Faces(), (std::vector<std::string>{"normal", "normal"}));

    Key("Down");  // keys in use: the first control takes the focus
    rec().Clear();
    Frame();
    EXPECT_EQ(rec().Faces(), (std::vector<std::string>{"focused", "normal"}));
    EXPECT_TRUE(rec().outlines.empty()) << "a skinned face shows its focus itself";

    // A finger holds the bottom one: it shows pressed and its label sits lower on it.
    rec().Clear();
    Frame();
    const float restY = rec().texts.at(1).y;
    Input::PointerDown(0, Px({400, 200}));
    rec().Clear();
    Frame();
    ASSERT_EQ(rec().Faces().size(), 2u);
    EXPECT_EQ(rec().Faces()[1], "pressed");
    EXPECT_GT(rec().texts.at(1).y, restY + 2) << "the label sinks with the pressed face";
    Input::PointerUp(0, Px({400, 200}));
    Frame();
}

TEST_F(Skin, APlainButtonKeepsTheOutlineForItsFocusAndPanelsBakeOnce) {
    SkinnedButton("Plain", {400, 400}, ImageStyle::Plain);
    GameObject* box = Element("Box", nullptr, {.pos = {400, 150}, .size = {300, 120}});
    Image* img = box->AddComponent<Image>();
    img->style = ImageStyle::Panel;
    img->color = {0.1f, 0.1f, 0.2f, 1};
    Key("Down");
    rec().Clear();
    Frame();
    EXPECT_EQ(rec().outlines.size(), 1u);
    EXPECT_TRUE(rec().Faces().empty());
    ASSERT_EQ(rec().pieces.size(), 1u);
    EXPECT_EQ(rec().pieces[0].key.rfind("ui-panel:", 0), 0u) << rec().pieces[0].key;
    // The panel's shadow lies outside it: the baked piece is larger than the panel on every side.
    const Rect& p = rec().pieces[0].at;
    EXPECT_LT(p.x, 250);
    EXPECT_GT(p.x + p.w, 550);
}

// A window dragged through many sizes must not bake every piece again at each of them.
TEST_F(Skin, NearbyWindowSizesShareTheirBakes) {
    SkinnedButton("B", {400, 300});
    auto keyAt = [&](float width) {
        rec().output = {width, 600};
        rec().Clear();
        Frame();
        return rec().pieces.at(0).key;
    };
    const std::string at800 = keyAt(800);
    EXPECT_EQ(keyAt(790), at800);
    EXPECT_EQ(keyAt(781), at800);
    EXPECT_NE(keyAt(1600), at800) << "twice the pixels: a sharper bake";
}

TEST_F(Skin, ASlideMovesTheDrawingNotWhereATouchLands) {
    Button* b = SkinnedButton("Slid", {400, 300});
    auto* probe = world->CreateObject("Target")->AddComponent<ui_test::UiProbe>();
    b->onClick.Add("Target:UiProbe.Hit");
    SlideIn* slide = b->gameObject().AddComponent<SlideIn>();
    slide->from = {-300, 0};
    slide->progress = 0;
    Frame();
    ASSERT_FALSE(rec().pieces.empty());
    const float drawnAt = rec().pieces.back().at.x;
    // Where it lands, a tap clicks it even while it is still on its way.
    Input::PointerDown(0, Px({400, 300}));
    Frame();
    Input::PointerUp(0, Px({400, 300}));
    Frame();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit"}));
    slide->progress = 1;
    rec().Clear();
    Frame();
    EXPECT_NEAR(rec().pieces.back().at.x - drawnAt, 300, 1) << "drawn 300 units aside until it came in";
    EXPECT_EQ(slide->offset().x, 0);
}

}  // namespace
