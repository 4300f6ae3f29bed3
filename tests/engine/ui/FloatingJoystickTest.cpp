// The floating joystick and its zone, the mirrored layout and controls sized in millimetres.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/platform/PixelDensity.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Mirror.h"
#include "engine/ui/PhysicalSize.h"
#include "engine/ui/Text.h"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;
using ui_test::UiProbe;

namespace {

constexpr Vec2 kHome{100, 100};  // the joystick's place, canvas units; 100 x 100, radius 50

class UiFloating : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The zone: the left half, below the others.
        zoneObject = Element("Zone", nullptr, {.anchorMin = {0, 0}, .anchorMax = {0.5f, 1}, .size = {0, 0}});
        zone = zoneObject->AddComponent<JoystickZone>();
        GameObject* s = Element("Joystick", nullptr, {.pos = kHome, .size = {100, 100}});
        stick = s->AddComponent<Joystick>();
        stick->Floating = true;
        zone->joystick = Ref<Joystick>(stick);
    }
    void Down(Vec2 canvasPoint, int id = 1) {
        Input::PointerDown(id, Px(canvasPoint));
        Frame();
    }
    void MoveTo(Vec2 canvasPoint, int id = 1) {
        Input::PointerMove(id, Px(canvasPoint));
        Frame();
    }
    void Up(int id = 1) {
        for (const Pointer& p : Input::Pointers())
            if (p.id == id) Input::PointerUp(id, p.position);
        Frame();
    }
    void ExpectValues(float h, float v, const std::string& what) const {
        EXPECT_NEAR(stick->Horizontal(), h, 1e-4f) << what;
        EXPECT_NEAR(stick->Vertical(), v, 1e-4f) << what;
    }

    GameObject* zoneObject = nullptr;
    JoystickZone* zone = nullptr;
    Joystick* stick = nullptr;
};

TEST_F(UiFloating, CentresWhereTheFingerLandsAndFollowsPastTheRim) {
    EXPECT_FALSE(stick->shown()) << "hidden until touched";
    const Vec2 landing{300, 400};  // in the zone, far from the joystick's place
    Down(landing);
    EXPECT_TRUE(stick->shown());
    EXPECT_EQ(stick->centreOffset(), landing - kHome);
    ExpectValues(0, 0, "where the finger lands is the centre");

    MoveTo(landing + Vec2{25, 0});
    ExpectValues(0.5f, 0, "half the radius from the new centre");
    MoveTo(landing + Vec2{0, -50});
    ExpectValues(0, -1, "on the rim");
    EXPECT_EQ(stick->centreOffset(), landing - kHome) << "the centre stays while the finger is inside";

    MoveTo(landing + Vec2{0, -80});  // 30 past the rim
    ExpectValues(0, -1, "past the rim: full deflection");
    EXPECT_NEAR(stick->centreOffset().y, landing.y - kHome.y - 30, 1e-3f) << "the centre is dragged along";
    MoveTo(landing + Vec2{0, -55});  // back up by 25: half way towards the dragged centre
    ExpectValues(0, -0.5f, "measured from the dragged centre");

    Up();
    EXPECT_FALSE(stick->shown()) << "release hides it";
    EXPECT_EQ(stick->centreOffset(), (Vec2{}));
    ExpectValues(0, 0, "lifted");
}

TEST_F(UiFloating, ReleasedByTheGameTheHeldFingerCountsAsLifted) {
    Down({300, 300});
    MoveTo({320, 300});
    ASSERT_GT(stick->Horizontal(), 0);
    stick->Release();  // as the combat room does when it hands control back
    EXPECT_FALSE(stick->shown());
    MoveTo({340, 310});
    ExpectValues(0, 0, "the finger still down drives nothing");
    EXPECT_FALSE(stick->shown());
    Up();
    Down({200, 250});
    MoveTo({200, 275});
    ExpectValues(0, 0.5f, "a new touch drives it again");
}

TEST_F(UiFloating, AFixedJoystickLeavesItsZoneAloneAndButtonsAboveTheZoneKeepTheirTouches) {
    UiProbe* probe = world->CreateObject("Target")->AddComponent<UiProbe>();
    GameObject* fire = Element("Fire", nullptr, {.pos = {300, 500}});
    fire->AddComponent<Button>()->onClick.Add("Target:UiProbe.Hit");

    Down({300, 500});
    Up();
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit"})) << "the button lies above the zone";
    EXPECT_FALSE(stick->held());

    stick->Floating = false;
    Down({300, 300});
    MoveTo({320, 300});
    EXPECT_FALSE(stick->held()) << "a fixed joystick only takes touches on itself";
    Up();
    Down(kHome + Vec2{25, 0});
    ExpectValues(0.5f, 0, "touched on itself it reads from its own centre");
    EXPECT_TRUE(stick->shown());
    Up();
    EXPECT_TRUE(stick->shown()) << "a fixed joystick stays drawn";
}

TEST_F(UiFloating, TwoFingersAtOnce) {
    UiProbe* probe = world->CreateObject("Target")->AddComponent<UiProbe>();
    GameObject* fire = Element("Fire", nullptr, {.pos = {700, 100}});
    fire->AddComponent<Button>()->onClick.Add("Target:UiProbe.Hit");
    Down({250, 250}, 1);
    MoveTo({250, 275}, 1);
    Down({700, 100}, 2);
    Up(2);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit"}));
    ExpectValues(0, 0.5f, "the first finger keeps the joystick");
    Down({260, 260}, 3);  // a third finger in the zone takes nothing over
    MoveTo({100, 100}, 3);
    ExpectValues(0, 0.5f, "still the first finger's");
}

TEST_F(UiFloating, AFingerSlidingOffAButtonDoesNotClickIt) {
    UiProbe* probe = world->CreateObject("Target")->AddComponent<UiProbe>();
    GameObject* fire = Element("Fire", nullptr, {.pos = {700, 100}});
    fire->AddComponent<Button>()->onClick.Add("Target:UiProbe.Hit");
    GameObject* dash = Element("Dash", nullptr, {.pos = {560, 100}});
    dash->AddComponent<Button>()->onClick.Add("Target:UiProbe.Count", std::vector<json>(1, json(2)));
    Down({700, 100});
    MoveTo({560, 100});  // onto the other button
    Up();
    Down({700, 100});
    MoveTo({300, 300});  // into the joystick's zone
    Up();
    EXPECT_TRUE(probe->calls.empty()) << ::testing::PrintToString(probe->calls);
    EXPECT_FALSE(stick->held());
}

TEST(UiMirror, FlipsPlacesAndAlignmentsAndTwiceRestores) {
    World world;
    GameObject* root = world.CreateObject("UI");
    root->AddComponent<Canvas>()->referenceResolution = {800, 600};
    GameObject* a = world.CreateObject("A", root);
    auto* rt = a->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {0.3f, 1};
    rt->pivot = {0, 0.5f};
    rt->anchoredPosition = {40, -60};
    rt->sizeDelta = {10, 20};
    auto* text = a->AddComponent<Text>();
    text->alignment = TextAnchor::MiddleLeft;
    GameObject* b = world.CreateObject("B", a);
    auto* rb = b->AddComponent<RectTransform>();
    rb->anchorMin = rb->anchorMax = {1, 0};
    rb->anchoredPosition = {-5, 5};
    b->AddComponent<Text>()->alignment = TextAnchor::UpperCenter;

    const UIRect before = RectOf(*a), childBefore = RectOf(*b);
    MirrorHorizontally(*root);
    EXPECT_EQ(rt->anchorMin, (Vec2{0.7f, 0}));
    EXPECT_EQ(rt->anchorMax, (Vec2{1, 1}));
    EXPECT_EQ(rt->pivot, (Vec2{1, 0.5f}));
    EXPECT_EQ(rt->anchoredPosition, (Vec2{-40, -60}));
    EXPECT_EQ(rt->sizeDelta, (Vec2{10, 20}));
    EXPECT_EQ(text->alignment, TextAnchor::MiddleRight);
    EXPECT_EQ(b->GetComponent<Text>()->alignment, TextAnchor::UpperCenter);
    const UIRect after = RectOf(*a), childAfter = RectOf(*b);
    EXPECT_NEAR(after.x, 800 - before.xMax(), 1e-3f) << "the mirror image about the middle";
    EXPECT_NEAR(childAfter.x, 800 - childBefore.xMax(), 1e-3f) << "children too";
    EXPECT_EQ(after.y, before.y);
    MirrorHorizontally(*root);
    EXPECT_EQ(RectOf(*a), before);
    EXPECT_EQ(RectOf(*b), childBefore);
    EXPECT_EQ(text->alignment, TextAnchor::MiddleLeft);
}

TEST(UiPhysicalSize, MillimetresOnTheScreenOrTheAuthoredSize) {
    struct Case {
        const char* what;
        float mm, authored;
        std::optional<float> ppi;
        float canvasScale, factor;
    };
    const Case cases[] = {
        {"unknown density keeps the authored size", 20, 320, std::nullopt, 1, 1},
        {"one inch at 96 pixels per inch, canvas scale 1", 25.4f, 96, 96.0f, 1, 1},
        {"a dense phone grows the canvas size", 20, 100, 400.0f, 1, 20 / 25.4f * 400 / 100},
        {"a large canvas scale needs fewer units", 25.4f, 96, 96.0f, 2, 0.5f},
        {"no size asked", 0, 96, 96.0f, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PhysicalSize::Factor(c.mm, c.authored, c.ppi, c.canvasScale), c.factor, 1e-5f) << c.what;
}

class UiPhysicalSizeInWorld : public UiFixture {
protected:
    void TearDown() override {
        platform::SetPixelDensity(nullptr);
        UiFixture::TearDown();
    }
};

TEST_F(UiPhysicalSizeInWorld, FollowsTheDensityAndKeepsAMirroredSide) {
    GameObject* fire = Element("Fire", nullptr, {.anchorMin = {1, 0}, .anchorMax = {1, 0}, .pos = {-100, 80}, .size = {120, 120}});
    fire->AddComponent<PhysicalSize>()->millimetres = 25.4f;
    auto* rt = fire->GetComponent<RectTransform>();
    Frame(2);
    EXPECT_EQ(rt->sizeDelta, (Vec2{120, 120})) << "no density: as authored";

    const platform::FixedPixelDensity dense(240);  // an inch is 240 pixels, the canvas scale is 1
    platform::SetPixelDensity(&dense);
    Frame();
    EXPECT_NEAR(rt->sizeDelta.x, 240, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition.x, -200, 1e-3f) << "the position scales with the size";

    MirrorHorizontally(*canvasObject);
    Frame();
    EXPECT_NEAR(rt->anchoredPosition.x, 200, 1e-3f) << "the mirror stays";
    platform::SetPixelDensity(nullptr);
    Frame();
    EXPECT_NEAR(rt->sizeDelta.x, 120, 1e-3f) << "back to the authored size";
    EXPECT_NEAR(rt->anchoredPosition.x, 100, 1e-3f);
}

}  // namespace
