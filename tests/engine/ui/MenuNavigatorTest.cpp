/*
 * Drives menus by keyboard and gamepad and checks which control has the focus, what gets clicked
 * and when the highlight is drawn. Simulated input goes into the global Input state, a frame lets
 * the UI act on it, and the results are read from the navigator's focus, the calls recorded by a
 * probe object, and the outlines kept by the renderer. In these menus the first navigation press
 * only places the focus, so the tests spend one press before they expect movement. A last test
 * covers the hint text that follows the device in use.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputHint.h"
#include "engine/ui/Text.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Slider.h"

using namespace engine;
using namespace engine::ui;
using ui_test::Place;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

// Counts the outlines drawn over the UI, with where they were drawn.
class OutlineRenderer final : public Renderer {
public:
    Vec2 OutputSize() const override { return {800, 600}; }
    void DrawRectOutline(const Rect& r, Color, float) override { outlines.push_back(r); }
    void Clear(Color) override {}
    void FillRect(const Rect&, Color) override {}
    void FillCircle(Vec2, float, Color) override {}
    void FillPolygon(const std::vector<Vec2>&, Color) override {}
    void DrawLine(Vec2, Vec2, float, Color) override {}
    void DrawImage(const std::string&, const Rect&, float, Color) override {}
    void DrawText(const std::string&, Vec2, float, Color, TextAlign) override {}
    Vec2 MeasureText(const std::string&, float) override { return {}; }
    void Present() override {}
    // Collected across frames and never emptied here, so a test clears it before counting the
    // outlines of a single frame.
    std::vector<Rect> outlines;
};

// A menu of four buttons in a 2 x 2 grid: 1 2 on top, 3 4 below.
class MenuNavigation : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        renderer = std::make_unique<OutlineRenderer>();
        target = world->CreateObject("Target")->AddComponent<UiProbe>();
        // Canvas y points up, so 400 is the top row and 200 the bottom one.
        const Vec2 at[] = {{200, 400}, {500, 400}, {200, 200}, {500, 200}};
        for (int i = 0; i < 4; ++i) buttons.push_back(MakeButton("B" + std::to_string(i + 1), at[i], i + 1));
    }
    // The handler is bound by a text path to the object named Target and passes n along, so a
    // click on the button made with n = 3 is recorded as Count3.
    Button* MakeButton(const std::string& name, Vec2 pos, int n, GameObject* parent = nullptr) {
        GameObject* o = Element(name, parent, {.pos = pos});
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        b->onClick.Add("Target:UiProbe.Count", std::vector<json>{n});
        return b;
    }
    // Press and release each get a frame of their own, so the UI sees the key up before the next
    // call and the same key can be pressed twice in a row.
    void Key(const std::string& k) {
        Input::SetKey(k, true);
        Frame();
        Input::SetKey(k, false);
        Frame();
    }
    void Pad(GamepadButton b) {
        Input::SetGamepadButton(b, true);
        Frame();
        Input::SetGamepadButton(b, false);
        Frame();
    }
    // Typed as Component because the focus may be on a button or a slider; it is null while
    // nothing has the focus.
    Component* Focused() { return ui.navigator().focused(); }

    UiProbe* target = nullptr;
    std::vector<Button*> buttons;
};

TEST_F(MenuNavigation, ArrowsMoveTheFocusToTheNearestControlThatWayAndEnterClicksIt) {
    Key("Down");  // the first key only puts the focus on the first control
    EXPECT_EQ(Focused(), buttons[0]);
    EXPECT_TRUE(target->calls.empty());

    struct Step {
        const char* key;
        int focused;  // 1-based, in the grid above
    };
    // The repeated Right and Up steps push against the edge of the grid, where the focus stays put
    // instead of wrapping round. The walk ends on button 3, which is why both Return and Space
    // record Count3 below.
    const Step steps[] = {{"Right", 2}, {"Right", 2}, {"Down", 4}, {"Left", 3}, {"Up", 1}, {"Up", 1}, {"Down", 3}};
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Focused(), buttons[s.focused - 1]) << s.key;
    }
    Key("Return");
    Key("Space");
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Count3", "Count3"}));
}

TEST_F(MenuNavigation, TheGamepadMovesByDPadAndStickPushesAndClicksWithA) {
    // A third row in the left column, so that a second downward push has somewhere to go.
    Button* fifth = MakeButton("B5", {200, 60}, 5);  // below 3
    Pad(GamepadButton::DPadRight);  // focus on the first
    Pad(GamepadButton::DPadRight);
    EXPECT_EQ(Focused(), buttons[1]);
    Pad(GamepadButton::DPadLeft);

    // One move per push: holding the stick down moves once; back to rest, then again.
    Input::SetGamepadStick({0, -1});
    // Moving once per frame would already have reached the fifth button within these five frames.
    Frame(5);
    EXPECT_EQ(Focused(), buttons[2]);
    // Close to the centre counts as rest, so the stick need not return to exactly zero before the
    // next push is accepted.
    Input::SetGamepadStick({0.1f, -0.2f});
    Frame();
    // The small sideways part does not matter; the larger axis decides the direction.
    Input::SetGamepadStick({0.1f, -0.9f});
    Frame(3);
    EXPECT_EQ(Focused(), fifth);
    Input::SetGamepadStick({});
    Frame();

    Pad(GamepadButton::A);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Count5"}));
}

TEST_F(MenuNavigation, APanelOverTheMenuKeepsTheFocusOnItsOwnControls) {
    // A full-screen panel with one button of its own covers the grid.
    GameObject* panel = Element("Panel", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    panel->AddComponent<Image>();
    // A child of the panel, which itself was added to the canvas after the grid and so lies over
    // it.
    Button* close = MakeButton("Close", {650, 100}, 9, panel);
    Key("Down");
    EXPECT_EQ(Focused(), close);
    // The grid lies up and to the left of Close, so at least some of these keys would reach it if
    // covered buttons were candidates.
    for (const char* k : {"Up", "Left", "Down", "Right"}) Key(k);
    EXPECT_EQ(Focused(), close) << "the covered buttons are out of reach";

    // The panel closes: the next key finds the menu again.
    panel->SetActive(false);
    // The focused button has gone with its panel, so this press places the focus afresh on the
    // first control and does not move down from it.
    Key("Down");
    EXPECT_EQ(Focused(), buttons[0]);
}

TEST_F(MenuNavigation, LeftAndRightMoveAFocusedSliderUpAndDownNotTheFocus) {
    // Leaves the slider and the button below it as the only controls to navigate.
    for (Button* b : buttons) b->gameObject().SetActive(false);
    GameObject* o = Element("Volume", nullptr, {.pos = {300, 300}, .size = {200, 30}});
    auto* slider = o->AddComponent<Slider>();
    slider->minValue = -80;
    slider->maxValue = 0;
    slider->value = -40;
    slider->onValueChanged.Add("Target:UiProbe.Value");
    MakeButton("Below", {300, 150}, 5);

    Key("Down");
    ASSERT_EQ(Focused(), slider);
    Key("Right");
    Key("Right");
    Key("Left");
    // One press moves the value by 8, a tenth of the 80 unit range: -40 to -32, to -24, then back
    // to -32.
    EXPECT_EQ(target->values, (std::vector<float>{-32, -24, -32}));
    EXPECT_EQ(Focused(), slider);
    Key("Down");
    EXPECT_NE(Focused(), slider);
}

TEST_F(MenuNavigation, InPlayTheKeysBelongToTheJoystickAndTheHighlightShowsOnlyForKeysAndPads) {
    auto& outlines = static_cast<OutlineRenderer&>(*renderer).outlines;
    GameObject* stick = Element("Joystick", nullptr, {.pos = {700, 100}});
    stick->AddComponent<Joystick>();
    Key("Down");
    Key("Right");
    EXPECT_EQ(Focused(), nullptr) << "no menu focus while a joystick is shown";
    EXPECT_TRUE(outlines.empty());

    stick->SetActive(false);
    // The earlier presses left no focus behind, so this one starts on the first button.
    Key("Down");
    ASSERT_EQ(Focused(), buttons[0]);
    // Key ran two frames that may have drawn outlines; clearing leaves exactly the one frame below
    // to count.
    outlines.clear();
    Frame();
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_GT(outlines[0].w, 100) << "around the 100 px button";

    // A touch hides the highlight; the focus stays for the next key.
    Input::PointerDown(0, Px({50, 50}));
    Frame();
    Input::PointerUp(0, Px({50, 50}));
    Frame();
    // Drops what was drawn before the touch took effect, so only the frame after it is judged.
    outlines.clear();
    Frame();
    EXPECT_TRUE(outlines.empty());
    EXPECT_EQ(Focused(), buttons[0]);
}

}  // namespace

namespace {

using InputHints = UiFixture;

TEST_F(InputHints, NameTheControlsOfTheLastDeviceUsed) {
    GameObject* o = Element("Hint", nullptr, {});
    auto* text = o->AddComponent<Text>();
    auto* hint = o->AddComponent<InputHint>();
    hint->touch = "Tap FIRE";
    hint->gamepad = "Press A";  // no keyboard text: the touch text stands in
    // No device has been used yet, and the touch text is what shows by default.
    Frame();
    EXPECT_EQ(text->text, "Tap FIRE");
    struct Step {
        std::function<void()> use;
        const char* shows;
    };
    // Nothing is released between steps: button B stays down during the touch, and the stick is
    // still pushed when Space goes down. The hint therefore has to follow the newest use and not
    // whatever is being held. The resting stick comes right after the touch, where a wrong switch
    // would show as Press A.
    const Step steps[] = {
        {[] { Input::SetGamepadButton(GamepadButton::B, true); }, "Press A"},
        {[] { Input::PointerDown(0, {10, 10}); }, "Tap FIRE"},
        {[] { Input::SetGamepadStick({0, 0.2f}); }, "Tap FIRE"},  // a resting stick is not a player
        {[] { Input::SetGamepadStick({0, 0.9f}); }, "Press A"},
        {[] { Input::SetKey("Space", true); }, "Tap FIRE"},
    };
    for (const Step& s : steps) {
        s.use();
        Frame();
        EXPECT_EQ(text->text, s.shows);
    }
}

}  // namespace
