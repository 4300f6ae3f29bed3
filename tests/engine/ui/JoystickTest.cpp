#include <gtest/gtest.h>

#include <cmath>

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

constexpr Vec2 kCentre{100, 100};  // canvas units; the joystick is 100 x 100, radius 50

class UiJoystick : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        stickObject = Element("Joystick", nullptr, {.pos = kCentre, .size = {100, 100}});
        stick = stickObject->AddComponent<Joystick>();
    }
    // A finger at an offset from the joystick's centre, in canvas units.
    Vec2 At(Vec2 offset) const { return Px(kCentre + offset); }
    void Press(Vec2 offset, int id = 1) {
        Input::PointerDown(id, At(offset));
        Frame();
    }
    void Move(Vec2 offset, int id = 1) {
        Input::PointerMove(id, At(offset));
        Frame();
    }
    void Lift(int id = 1) {
        for (const Pointer& p : Input::Pointers())
            if (p.id == id) Input::PointerUp(id, p.position);
        Frame();
    }
    void ExpectValues(float h, float v, const std::string& what = "") const {
        EXPECT_NEAR(stick->Horizontal(), h, 1e-4f) << what;
        EXPECT_NEAR(stick->Vertical(), v, 1e-4f) << what;
    }

    GameObject* stickObject = nullptr;
    Joystick* stick = nullptr;
};

TEST_F(UiJoystick, FingerOffsetOverRadiusTimesRangeWithDeadZoneAndNormalisation) {
    struct Case {
        const char* what;
        float range, deadZone;
        ui::AxisOptions axes;
        Vec2 offset;
        float h, v;
    };
    const Case cases[] = {
        {"half way right", 1, 0, ui::AxisOptions::Both, {25, 0}, 0.5f, 0},
        {"half the range is full deflection", 0.5f, 0, ui::AxisOptions::Both, {25, 0}, 1, 0},
        {"up is positive", 1, 0, ui::AxisOptions::Both, {0, 20}, 0, 0.4f},
        {"inside the dead zone", 1, 0.3f, ui::AxisOptions::Both, {0, -10}, 0, 0},
        {"on the dead zone's edge", 1, 0.5f, ui::AxisOptions::Both, {-25, 0}, 0, 0},
        {"past the dead zone, rising from its edge", 1, 0.3f, ui::AxisOptions::Both, {0, -20}, 0, -0.1f / 0.7f},
        {"half way past a dead zone", 1, 0.2f, ui::AxisOptions::Both, {18, 24}, 0.3f, 0.4f},
        {"at the rim with a dead zone", 1, 0.2f, ui::AxisOptions::Both, {30, 40}, 0.6f, 0.8f},
        {"beyond the rim is normalised", 1, 0, ui::AxisOptions::Both, {60, 80}, 0.6f, 0.8f},
        {"far beyond, one axis", 1, 0.2f, ui::AxisOptions::Both, {-400, 0}, -1, 0},
        {"horizontal only", 1, 0, ui::AxisOptions::Horizontal, {20, 40}, 0.4f, 0},
        {"vertical only", 1, 0, ui::AxisOptions::Vertical, {20, 40}, 0, 0.8f},
        {"axis dropped before the dead zone", 1, 0.3f, ui::AxisOptions::Horizontal, {10, 40}, 0, 0},
    };
    for (const Case& c : cases) {
        stick->HandleRange = c.range;
        stick->DeadZone = c.deadZone;
        stick->AxisOptions = c.axes;
        Press({0, 0});  // a touch starts inside; the finger may then leave the area
        Move(c.offset);
        ExpectValues(c.h, c.v, c.what);
        // The handle shows the (unsnapped) value at radius x range.
        EXPECT_NEAR(stick->handleOffset().x, c.h * 50 * c.range, 1e-3f) << c.what;
        EXPECT_NEAR(stick->handleOffset().y, c.v * 50 * c.range, 1e-3f) << c.what;
        Lift();
        ExpectValues(0, 0, std::string(c.what) + ", lifted");
    }
}

TEST(UiJoystickSnap, EightSectorsAroundTheCompass) {
    struct Case {
        float degreesFromUp;
        float x, y;
    };
    // Sector borders lie at 22.5, 67.5, 112.5 and 157.5 degrees from straight up.
    const Case cases[] = {{0, 0, 1},    {10, 0, 1},   {30, 1, 1},  {60, 1, 1},   {80, 1, 0},    {100, 1, 0},
                          {120, 1, -1}, {150, 1, -1}, {170, 0, -1}, {180, 0, -1}, {-45, -1, 1}, {-100, -1, 0}};
    for (const Case& c : cases) {
        const float a = c.degreesFromUp * kDeg2Rad;
        const Vec2 v{0.7f * std::sin(a), 0.7f * std::cos(a)};
        EXPECT_EQ(Joystick::Snap(v.x, v, ui::AxisOptions::Both, Axis::Horizontal), c.x) << c.degreesFromUp;
        EXPECT_EQ(Joystick::Snap(v.y, v, ui::AxisOptions::Both, Axis::Vertical), c.y) << c.degreesFromUp;
    }
    // With one axis kept, any value off zero snaps to its sign.
    EXPECT_EQ(Joystick::Snap(0.01f, {0.01f, 0}, ui::AxisOptions::Horizontal, Axis::Horizontal), 1);
    EXPECT_EQ(Joystick::Snap(-0.3f, {0, -0.3f}, ui::AxisOptions::Vertical, Axis::Vertical), -1);
    EXPECT_EQ(Joystick::Snap(0, {0, 0}, ui::AxisOptions::Both, Axis::Horizontal), 0);
}

TEST_F(UiJoystick, ScriptedFingerGoesThroughTheSameRules) {
    struct Case {
        bool snapX, snapY;
        Vec2 deflection;
        float h, v;
    };
    const Case cases[] = {
        {true, true, {0.5f, 0.5f}, 1, 1},
        {true, true, {0.1f, 0.6f}, 0, 1},  // nearly straight up
        {true, false, {0.1f, 0.6f}, 0, 0.6f},
        {false, true, {-0.6f, 0.1f}, -0.6f, 0},
        {true, true, {0.05f, 0.05f}, 1, 1},  // the value as reported: a finger's dead zone does not apply
        {false, false, {0.05f, 0.02f}, 0.05f, 0.02f},
        {false, false, {3, 4}, 0.6f, 0.8f},
    };
    stick->DeadZone = 0.1f;
    for (const Case& c : cases) {
        stick->SnapX = c.snapX;
        stick->SnapY = c.snapY;
        ASSERT_TRUE(stick->ScriptHold(c.deflection));
        Frame();
        ExpectValues(c.h, c.v);
    }
    stick->ScriptLift();
    ExpectValues(0, 0);
    EXPECT_FALSE(stick->held());
}

TEST_F(UiJoystick, SetZeroKeepsTheFingerButZeroesTheValues) {
    Press({25, 0});
    stick->SetZero();
    ExpectValues(0, 0);
    EXPECT_EQ(stick->handleOffset(), (Vec2{}));
    Frame(3);  // the finger rests: still zero
    ExpectValues(0, 0);
    EXPECT_TRUE(stick->held());
    Move({30, 0});  // and drives again when it moves, without a new touch
    ExpectValues(0.6f, 0);

    stick->ScriptHold({1, 0});
    stick->SetZero();
    Frame();
    ExpectValues(0, 0);
    EXPECT_TRUE(stick->held());
}

TEST_F(UiJoystick, ReleaseReadsZeroUntilTouchedAgain) {
    Press({25, 0});
    stick->Release();
    ExpectValues(0, 0);
    Move({40, 10});  // the same finger, still down, is ignored
    Move({-40, 0});
    ExpectValues(0, 0);
    EXPECT_FALSE(stick->held());
    Lift();
    Press({0, 25});  // a new touch drives it
    ExpectValues(0, 0.5f);
    Lift();

    // A scripted finger counts as lifted: it stays zero until the script holds it again.
    stick->ScriptHold({1, 0});
    Frame();
    stick->Release();
    Frame(3);
    ExpectValues(0, 0);
    EXPECT_FALSE(stick->held());

    // A key held through the release has to be pressed again.
    const float hair = Joystick::kDesktopAxisHair;
    Input::SetKey("D", true);
    Frame(10);
    ExpectValues(1, hair);
    stick->Release();
    Frame(10);
    ExpectValues(0, 0);
    Input::SetKey("D", false);
    Frame();
    Input::SetKey("D", true);
    Frame(10);
    ExpectValues(1, hair);
}

TEST_F(UiJoystick, KeysRampToFullDeflectionAndReverseThroughZero) {
    const float perFrame = kDt / Joystick::kKeyRampSeconds;
    // A single key carries a hair of the other axis, so the game's facing follows it.
    const float hair = Joystick::kDesktopAxisHair;
    Input::SetKey("D", true);
    Frame();
    ExpectValues(perFrame, perFrame * hair, "one frame");
    Frame(4);  // 5/60 s > 0.08 s
    ExpectValues(1, hair, "full");
    Input::SetKey("D", false);
    Input::SetKey("Left", true);  // arrows and WASD both steer
    Frame();
    ExpectValues(-perFrame, perFrame * hair, "reversed from zero");
    Input::SetKey("Left", false);
    Frame();
    ExpectValues(0, 0, "let go: back towards zero");
    Input::SetKey("W", true);
    Input::SetKey("Right", true);
    Frame(6);
    ExpectValues(std::sqrt(0.5f), std::sqrt(0.5f), "diagonal, normalised");

    // A finger wins over the keys while it holds the joystick.
    Press({0, -25});
    ExpectValues(0, -0.5f, "finger");
    Lift();
    ExpectValues(std::sqrt(0.5f), std::sqrt(0.5f), "keys again");
}

TEST_F(UiJoystick, GamepadStickDrivesItDirectlyWithTheSameDeadZone) {
    stick->DeadZone = 0.2f;
    Input::SetGamepadStick({0.5f, -0.25f});
    Frame();
    const float past = (std::sqrt(0.3125f) - 0.2f) / 0.8f / std::sqrt(0.3125f);  // rising from the edge
    ExpectValues(0.5f * past, -0.25f * past);
    Input::SetGamepadStick({0.1f, 0.1f});
    Frame();
    ExpectValues(0, 0);
    Input::SetGamepadStick({0.9f, 0.9f});
    Frame();
    ExpectValues(std::sqrt(0.5f), std::sqrt(0.5f));
}

TEST_F(UiJoystick, ASecondFingerDoesNotStealIt) {
    UiProbe* probe = world->CreateObject("Target")->AddComponent<UiProbe>();
    GameObject* fire = Element("Fire", nullptr, {.pos = {600, 100}});
    fire->AddComponent<Button>()->onClick.Add("Target:UiProbe.Hit");

    Press({25, 0}, 1);
    Input::PointerDown(2, Px({600, 100}));  // the fire button, with another finger
    Frame();
    Input::PointerUp(2, Px({600, 100}));
    Frame();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit"}));
    ExpectValues(0.5f, 0);

    Input::PointerDown(3, At({-25, 0}));  // a third finger on the joystick itself
    Frame();
    Input::PointerMove(3, At({0, 40}));
    Frame();
    ExpectValues(0.5f, 0);
    Input::PointerUp(1, At({25, 0}));
    Frame();
    ExpectValues(0, 0);  // the first finger's lift ends it; the third has to touch again
    Input::PointerMove(3, At({0, 30}));
    Frame();
    ExpectValues(0, 0);
}

TEST_F(UiJoystick, AHiddenJoystickLosesItsFinger) {
    GameObject* controls = world->CreateObject("PlayerUI", canvasObject);
    stickObject->SetParent(controls);
    Press({25, 0});
    controls->SetActive(false);
    ExpectValues(0, 0);
    EXPECT_FALSE(stick->ScriptHold({1, 0}));
    Move({30, 0});
    controls->SetActive(true);
    Move({35, 0});
    ExpectValues(0, 0);
    Lift();
    Press({10, 0});
    ExpectValues(0.2f, 0);
}

TEST_F(UiJoystick, ValuesReadThroughReflectionAndRefuseWrites) {
    stick->ScriptHold({0.25f, -0.5f});
    EXPECT_FLOAT_EQ(ReadField(*stick, "Horizontal").get<float>(), 0.25f);
    EXPECT_FLOAT_EQ(ReadField(*stick, "Vertical").get<float>(), -0.5f);
    EXPECT_ANY_THROW(WriteField(*stick, "Horizontal", json(1.0)));
    WriteField(*stick, "AxisOptions", json("Vertical"));
    EXPECT_EQ(stick->AxisOptions, ui::AxisOptions::Vertical);
    EXPECT_THROW(WriteField(*stick, "AxisOptions", json("Diagonal")), ReflectError);
    CallMethod(*stick, "Release", {});
    EXPECT_FLOAT_EQ(stick->Horizontal(), 0);
}

}  // namespace
