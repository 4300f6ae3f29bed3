// The menu focus follows panels that come and go, and moves by rows.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

using namespace engine;
using namespace engine::ui;
using ui_test::Place;
using ui_test::UiFixture;

namespace {

class MenuFocusFollow : public UiFixture {
protected:
    Button* MakeButton(const std::string& name, Vec2 pos, GameObject* parent = nullptr, Vec2 size = {100, 60}) {
        GameObject* o = Element(name, parent, {.pos = pos, .size = size});
        o->AddComponent<Image>();
        return o->AddComponent<Button>();
    }
    // A full-screen panel, closed, with buttons of its own.
    GameObject* MakePanel(const std::string& name, std::initializer_list<Vec2> buttons) {
        GameObject* panel = Element(name, nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
        panel->AddComponent<Image>();
        int i = 0;
        for (Vec2 at : buttons) MakeButton(name + std::to_string(++i), at, panel);
        panel->SetActive(false);
        return panel;
    }
    void Key(const std::string& k) {
        Input::SetKey(k, true);
        Frame();
        Input::SetKey(k, false);
        Frame();
    }
    std::string Focused() {
        const Component* c = ui.navigator().focused();
        return c ? c->gameObject().name() : "";
    }
};

TEST_F(MenuFocusFollow, NestedPanelsTakeTheFocusAtOnceAndGiveItBackInTurn) {
    MakeButton("Top", {400, 450});
    MakeButton("Bottom", {400, 150});
    GameObject* a = MakePanel("A", {{400, 400}, {400, 200}});
    GameObject* b = MakePanel("B", {{600, 300}});
    Key("Down");
    Key("Down");
    ASSERT_EQ(Focused(), "Bottom");

    struct Step {
        GameObject* panel;
        bool open;
        const char* focused;  // one frame later, with no key pressed
    };
    const Step steps[] = {{a, true, "A1"}, {nullptr, false, "A2"}, {b, true, "B1"},
                          {b, false, "A2"}, {a, false, "Bottom"}};
    for (const Step& s : steps) {
        if (s.panel) s.panel->SetActive(s.open);
        else Key("Down");
        Frame();
        EXPECT_EQ(Focused(), s.focused);
    }
}

TEST_F(MenuFocusFollow, AfterATouchTheFirstKeyOnlyShowsWhereTheFocusIs) {
    MakeButton("Only", {400, 300});
    MakeButton("Below", {400, 100});
    GameObject* panel = MakePanel("P", {{400, 400}, {400, 200}});
    Key("Down");
    ASSERT_EQ(Focused(), "Only");

    // The player taps the panel open and then reaches for the keys: a stray key moves nothing.
    Input::PointerDown(0, Px({10, 10}));
    Frame();
    Input::PointerUp(0, Px({10, 10}));
    panel->SetActive(true);
    Frame(3);
    Key("Down");
    EXPECT_EQ(Focused(), "P1");
    Key("Down");
    EXPECT_EQ(Focused(), "P2");

    // Closed by touch: the first key finds the button the panel covered, and only that.
    Input::PointerDown(0, Px({10, 10}));
    Frame();
    Input::PointerUp(0, Px({10, 10}));
    panel->SetActive(false);
    Frame(3);
    Key("Down");
    EXPECT_EQ(Focused(), "Only");
    Key("Down");
    EXPECT_EQ(Focused(), "Below");
}

TEST_F(MenuFocusFollow, UpAndDownStepRowByRowLeftAndRightKeepToTheRow) {
    // < and > at the ends of a row, a wide slider below and off to the right, two toggles below
    // that, and one button at the bottom.
    MakeButton("Less", {150, 500}, nullptr, {60, 50});
    MakeButton("More", {650, 500}, nullptr, {60, 50});
    Element("Volume", nullptr, {.pos = {520, 400}, .size = {400, 30}})->AddComponent<Slider>();
    MakeButton("ToggleA", {230, 300}, nullptr, {260, 40});
    MakeButton("ToggleB", {570, 300}, nullptr, {260, 40});
    MakeButton("Done", {400, 150}, nullptr, {200, 60});

    struct Step {
        const char* key;
        const char* focused;
    };
    const Step steps[] = {{"Down", "Less"},  // the first key only focuses
                          {"Right", "More"},   {"Left", "Less"},   {"Down", "Volume"}, {"Down", "ToggleB"},
                          {"Left", "ToggleA"}, {"Down", "Done"},   {"Up", "ToggleA"},  {"Up", "Volume"},
                          {"Up", "More"},      {"Down", "Volume"}, {"Up", "More"}};
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(Focused(), s.focused) << "after " << s.key;
    }
}

}  // namespace
