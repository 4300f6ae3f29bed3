/*
 * Drives buttons and sliders with simulated pointers, keys and gamepad buttons and checks which
 * methods their bindings call. Input is queued first and takes effect when a frame runs, so each
 * gesture is a series of input calls with frames between them. A probe component on an object
 * named "Target" records the calls in order, and the tests compare that record with the expected
 * one. Other tests click or set values directly, or write bindings as JSON to check how they are
 * parsed and rejected.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

using namespace engine;
using namespace engine::ui;
using ui_test::Place;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

class UiControls : public UiFixture {
protected:
    // The base set-up has to run first, because it provides the world the probe is created in.
    void SetUp() override {
        UiFixture::SetUp();
        target = world->CreateObject("Target")->AddComponent<UiProbe>();
    }
    // A 100 x 100 button centred on (200, 200).
    Button* MakeButton(const std::string& name = "Fire", GameObject* parent = nullptr) {
        GameObject* o = Element(name, parent, {.pos = {200, 200}});
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        // A binding reads as object path, colon, component type, dot, method. This one finds the
        // probe made in SetUp by its object's name.
        b->onClick.Add("Target:UiProbe.Hit");
        return b;
    }
    // Press and release fall in separate frames, as with a real finger. The point is in canvas
    // units and Px turns it into the pixels that the input takes.
    void Tap(Vec2 canvasPoint, int id = 0) {
        Input::PointerDown(id, Px(canvasPoint));
        Frame();
        Input::PointerUp(id, Px(canvasPoint));
        Frame();
    }
    UiProbe* target = nullptr;
};

TEST_F(UiControls, ButtonClicksWhenPressAndReleaseAreInside) {
    Button* b = MakeButton();
    // The button covers 150 to 250 on both axes, so both this point and (230, 190) are inside:
    // sliding about on the button does not cancel the click.
    Input::PointerDown(0, Px({180, 210}));
    Frame();
    EXPECT_TRUE(b->pressed());
    EXPECT_TRUE(target->calls.empty());  // a click is the release, not the press
    Input::PointerMove(0, Px({230, 190}));
    Frame();
    Input::PointerUp(0, Px({230, 190}));
    Frame();
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Hit"}));
    EXPECT_FALSE(b->pressed());

    // Down and up between two frames still counts.
    Input::PointerDown(3, Px({200, 200}));
    Input::PointerUp(3, Px({200, 200}));
    // One frame sees both the press and the release, so the button must work from the events and
    // not from the pointer's state at frame time. The call count goes from 1 to 2.
    Frame();
    EXPECT_EQ(target->calls.size(), 2u);
}

TEST_F(UiControls, ButtonReleasedOutsideDoesNotClick) {
    Button* b = MakeButton();
    Input::PointerDown(0, Px({200, 200}));
    Frame();
    // x = 400 is well to the right of the button, whose edge is at 250.
    Input::PointerMove(0, Px({400, 200}));
    Frame();
    EXPECT_FALSE(b->pressed());  // shown released while the finger is off it
    Input::PointerUp(0, Px({400, 200}));
    Frame();
    // A press that starts outside and ends inside is no click either.
    Input::PointerDown(0, Px({400, 200}));
    Frame();
    Input::PointerMove(0, Px({200, 200}));
    Frame();
    Input::PointerUp(0, Px({200, 200}));
    Frame();
    // Checked once for both gestures, as the record is not cleared between them.
    EXPECT_TRUE(target->calls.empty());
}

TEST_F(UiControls, KeyAndGamepadButtonClickTheSameWay) {
    Button* b = MakeButton();
    b->key = "Space";
    b->gamepadButton = GamepadButton::A;
    Input::SetKey("Space", true);
    Frame(3);  // held: one click on the frame it went down
    Input::SetKey("Space", false);
    Input::SetKey("Return", true);  // an unbound key
    Frame();
    Input::SetGamepadButton(GamepadButton::A, true);
    Frame();
    Input::SetGamepadButton(GamepadButton::A, false);
    Input::SetGamepadButton(GamepadButton::B, true);
    Frame();
    // One call comes from Space and one from A; Return and B are bound to nothing here and add
    // none.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Hit", "Hit"}));
}

TEST_F(UiControls, HiddenDisabledOrNonInteractableButtonsIgnoreEveryInput) {
    // Each case is a name for the failure message and one change that should silence the button.
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct Case {
        const char* what;
        void (*apply)(Button&);
    };
    const Case cases[] = {
        {"inactive parent", [](Button& b) { b.gameObject().parent()->SetActive(false); }},
        {"inactive itself", [](Button& b) { b.gameObject().SetActive(false); }},
        {"component disabled", [](Button& b) { b.enabled = false; }},
        {"not interactable", [](Button& b) { b.interactable = false; }},
    };
    for (const Case& c : cases) {
        // Each button gets its own parent, so that the first case can switch off the parent alone.
        // With no size, the panel takes up no room itself.
        GameObject* panel = Element(std::string("Panel ") + c.what, nullptr, {.size = {0, 0}});
        Button* b = MakeButton(c.what, panel);
        b->key = "Space";
        c.apply(*b);
        Tap({200, 200});
        Input::SetKey("Space", true);
        Frame();
        Input::SetKey("Space", false);
        Frame();
        // The record is not cleared between cases, so a stray call in one case makes the later
        // ones fail as well; the first name reported is the one to look at.
        EXPECT_TRUE(target->calls.empty()) << c.what;
        panel->SetActive(false);  // out of the way of the next case
        world->Destroy(panel);
        Frame();
    }
}

TEST_F(UiControls, TheTopmostElementTakesTheTouch) {
    // Both buttons lie at the same place, and the one created later is on top. They call different
    // methods so that the record tells which one was hit.
    Button* under = MakeButton("Under");
    Button* over = MakeButton("Over");
    over->onClick.bindings.clear();
    over->onClick.Add("Target:UiProbe.Count", std::vector<json>{2});
    Tap({200, 200});
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Count2"}));

    // A visible image drawn on top covers both; a see-through one covers nothing.
    GameObject* cover = Element("Cover", nullptr, {.pos = {200, 200}, .size = {300, 300}});
    auto* img = cover->AddComponent<Image>();
    // The opaque cover spans 50 to 350 on both axes and takes this tap, so nothing is recorded.
    Tap({200, 200});
    img->color.a = 0;
    // With the upper button out of the way, a tap that gets through the cover reaches the lower
    // one and is recorded as "Hit".
    over->gameObject().SetActive(false);
    Tap({200, 200});
    img->raycastTarget = false;  // also see-through to touches when visible
    img->color.a = 1;
    Tap({200, 200});
    // Four taps give three entries: the one on the opaque cover is missing.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Count2", "Hit", "Hit"}));
    (void)under;
}

TEST_F(UiControls, BindingsCallByPathOrByFirstActiveInstanceWithConstantArguments) {
    GameObject* inactive = world->CreateObject("Sleeping");
    inactive->SetActive(false);
    UiProbe* sleeping = inactive->AddComponent<UiProbe>();
    Button* b = MakeButton();
    b->onClick.bindings.clear();
    // With nothing before the colon the binding looks for an active instance of the type, so the
    // probe on the inactive object is passed over. Bindings run in the order they were added.
    b->onClick.Add(":UiProbe.Count", std::vector<json>{7}).Add("Target:UiProbe.Hit");
    // Click runs the bindings at once, without a pointer or a frame.
    ASSERT_TRUE(b->Click());
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Count7", "Hit"}));
    EXPECT_TRUE(sleeping->calls.empty());
    EXPECT_TRUE(errors.lines.empty());
}

TEST_F(UiControls, BrokenBindingsLogAnErrorEachAndTheOthersStillRun) {
    Button* b = MakeButton();
    b->onClick.bindings.clear();
    // Seven broken bindings come before the one good one, so the final "Hit" shows that no failure
    // stops the list.
    b->onClick.Add("Nowhere:UiProbe.Hit")
        .Add("UI:UiProbe.Hit")  // an object without that component
        .Add("Target:UiProbe.Vanish")
        .Add("Target:UiProbe.Count")  // needs an argument the button does not give
        .Add(":NoSuchType.Hit")
        .Add("no separators")
        .Add("Target:UiProbe.Boom")  // fails inside the called method
        .Add("Target:UiProbe.Hit");
    Tap({200, 200});
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Hit"}));
    // Fatal, because the lines are indexed up to 6 below. Errors arrive in binding order, so the
    // index of a line is the index of its binding.
    ASSERT_EQ(errors.lines.size(), 7u);
    EXPECT_NE(errors.lines[0].find("no object at path 'Nowhere'"), std::string::npos) << errors.lines[0];
    EXPECT_NE(errors.lines[2].find("no method 'Vanish'"), std::string::npos) << errors.lines[2];
    // Each message must name the object the button sits on, "Fire" by default, so that the faulty
    // binding can be found in a scene.
    for (const std::string& line : errors.lines) EXPECT_NE(line.find("Fire"), std::string::npos) << line;
    EXPECT_NE(errors.lines[6].find("missing"), std::string::npos) << errors.lines[6];  // names the empty field
}

TEST_F(UiControls, SceneBindingsAreCheckedWhenRead) {
    Button* b = MakeButton();
    // A single string is accepted as a list of one. It leaves the arguments unset, which differs
    // from a given list: an unset one lets the control pass its own value, if it has one.
    WriteField(*b, "onClick", json("Target:UiProbe.Hit"));
    ASSERT_EQ(b->onClick.bindings.size(), 1u);
    EXPECT_FALSE(b->onClick.bindings[0].args.has_value());
    // A list may mix both forms. Count needs an argument, yet the first entry is accepted without
    // one, because whether the control supplies a value shows only when it is called.
    WriteField(*b, "onClick", json::parse(R"([":UiProbe.Count", {"call": "Target:UiProbe.Count", "args": [4]}])"));
    ASSERT_EQ(b->onClick.bindings.size(), 2u);
    EXPECT_EQ(*b->onClick.bindings[1].args, (std::vector<json>{4}));
    // Reading gives back the same mixed form, so a scene survives being read and written.
    EXPECT_EQ(ReadField(*b, "onClick"), json::parse(R"([":UiProbe.Count", {"call": "Target:UiProbe.Count", "args": [4]}])"));

    // In order: unknown component, unknown method, missing separators, two arguments for a method
    // that takes one, a misspelt key, and a value that is neither text, object nor list.
    const char* bad[] = {
        R"("Target:Nope.Hit")",
        R"("Target:UiProbe.Nope")",
        R"("Target-UiProbe-Hit")",
        R"({"call": "Target:UiProbe.Count", "args": [1, 2]})",
        R"({"call": "Target:UiProbe.Hit", "arg": 1})",
        R"(42)",
    };
    for (const char* text : bad) EXPECT_THROW(WriteField(*b, "onClick", json::parse(text)), ReflectError) << text;
    // Gamepad buttons are written by name, and an unknown name is refused.
    EXPECT_THROW(WriteField(*b, "gamepadButton", json("Z")), ReflectError);
    WriteField(*b, "gamepadButton", json("Start"));
    EXPECT_EQ(b->gamepadButton, GamepadButton::Start);
}

class UiSlider : public UiControls {
protected:
    // 200 units wide from x = 100 to 300, values 0..10.
    Slider* MakeSlider() {
        // The pivot is the middle of the left edge, so the slider starts at x = 100 and the value
        // is (x - 100) / 200 * 10; x = 150 gives 2.5.
        GameObject* o = Element("Volume", nullptr, {.pivot = {0, 0.5f}, .pos = {100, 100}, .size = {200, 20}});
        auto* s = o->AddComponent<Slider>();
        s->minValue = 0;
        s->maxValue = 10;
        // No arguments are given, so the slider passes its current value.
        s->onValueChanged.Add("Target:UiProbe.Value");
        return s;
    }
};

TEST_F(UiSlider, DragSetsTheValueAndCallsTheBindingWithIt) {
    Slider* s = MakeSlider();
    // The press alone already sets a value, 2.5, before any move.
    Input::PointerDown(0, Px({150, 100}));
    Frame();
    Input::PointerMove(0, Px({250, 95}));
    Frame();
    Frame();  // no move: no call
    // The slider keeps the pointer it was pressed with, so the drag goes on outside its area and
    // the value stops at the maximum of 10.
    Input::PointerMove(0, Px({900, 500}));  // far past the end, off the slider
    Frame();
    Input::PointerUp(0, Px({900, 500}));
    Frame();
    EXPECT_EQ(target->values, (std::vector<float>{2.5f, 7.5f, 10.0f}));
    EXPECT_FLOAT_EQ(s->value, 10);
}

TEST_F(UiSlider, SetValueClampsAndCallsOnlyOnChange) {
    Slider* s = MakeSlider();
    // Clamping comes before the comparison: 20 becomes 10 and calls, the following 10 changes
    // nothing, and -3 becomes 0 and calls.
    s->SetValue(20);
    s->SetValue(10);
    s->SetValue(-3);
    s->wholeNumbers = true;
    // Rounded to the nearest whole number, 5, and it is the rounded value that the binding
    // receives.
    s->SetValue(4.6f);
    // A binding with a constant argument gets that, not the value.
    s->onValueChanged.Add("Target:UiProbe.Count", std::vector<json>{9});
    s->SetValue(2);
    EXPECT_EQ(target->values, (std::vector<float>{10, 0, 5, 2}));
    EXPECT_EQ(target->calls, (std::vector<std::string>{"Count9"}));
}

}  // namespace
