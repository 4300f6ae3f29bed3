#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/render/CameraConfiner.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/PlayView.h"
#include "engine/render/VirtualCamera.h"

namespace {

using engine::Camera;
using engine::CameraDirector;
using engine::CameraView;
using engine::Vec2;
using engine::VirtualCamera;

// A main camera with its director, driven by the world's cameras hook as the app does.
class Cameras : public ::testing::Test {
protected:
    void SetUp() override {
        Camera::SetOutputSize({1280, 720});
        GameObject* cam = world.CreateObject("Main Camera");
        camera = cam->AddComponent<Camera>();
        director = cam->AddComponent<CameraDirector>();
        director->blendTime = 0;
        world.hooks.cameras = [this] { CameraDirector::UpdateAll(world); };
    }
    void TearDown() override { Camera::SetOutputSize({1280, 720}); }

    using GameObject = engine::GameObject;

    VirtualCamera* Vcam(const char* name, Vec2 at, float size, int priority) {
        GameObject* o = world.CreateObject(name);
        o->transform().SetPosition(at);
        auto* v = o->AddComponent<VirtualCamera>();
        v->size = size;
        v->Priority = priority;
        return v;
    }
    void Frames(int n, float dt = 0.125f) {
        for (int i = 0; i < n; ++i) world.Frame(dt);
    }
    Vec2 shown() const { return camera->transform().position(); }

    engine::World world;
    Camera* camera = nullptr;
    CameraDirector* director = nullptr;
};

TEST_F(Cameras, DirectorShowsTheHighestActivePriority) {
    Vcam("Low", {1, 0}, 4, 0);
    VirtualCamera* high = Vcam("High", {2, 0}, 6, 2);
    VirtualCamera* mid = Vcam("Mid", {3, 0}, 8, 1);
    Frames(1);
    EXPECT_EQ(director->live(), high);
    EXPECT_EQ(shown(), Vec2(2, 0));
    EXPECT_EQ(camera->orthographicSize, 6);

    mid->Priority = 5;
    Frames(1);
    EXPECT_EQ(director->live(), mid);
    EXPECT_EQ(shown(), Vec2(3, 0));
    EXPECT_EQ(camera->orthographicSize, 8);

    mid->gameObject().SetActive(false);  // an inactive camera is never live
    Frames(1);
    EXPECT_EQ(director->live(), high);
}

TEST_F(Cameras, EqualPrioritiesGoToTheCameraRaisedLast) {
    VirtualCamera* a = Vcam("A", {1, 0}, 5, 1);
    VirtualCamera* b = Vcam("B", {2, 0}, 5, 1);
    Frames(1);
    EXPECT_EQ(director->live(), b) << "of two equal cameras the one activated last is live";

    // Written down and up again in later frames: A counts as raised now.
    a->Priority = 0;
    Frames(1);
    a->Priority = 1;
    Frames(1);
    EXPECT_EQ(director->live(), a);

    // Writing the same value again is no raise.
    b->Priority = 1;
    Frames(1);
    EXPECT_EQ(director->live(), a);

    // Everything to zero (a switch that names no camera): the last raised keeps showing.
    a->Priority = 0;
    b->Priority = 0;
    Frames(1);
    EXPECT_EQ(director->live(), a);

    // The usual switch: all to zero, then one to 1 in the same frame.
    a->Priority = 0;
    b->Priority = 0;
    b->Priority = 1;
    Frames(1);
    EXPECT_EQ(director->live(), b);
}

TEST_F(Cameras, BlendEasesFromTheShownViewToTheNewCameraOverBlendTime) {
    director->blendTime = 1.0f;
    Vcam("From", {0, 0}, 5, 1);
    Frames(1);
    EXPECT_EQ(shown(), Vec2(0, 0)) << "the first camera of a scene is cut to, not blended";

    Vcam("To", {10, 0}, 3, 2);
    Frames(1);  // switch frame: still showing the old view
    EXPECT_EQ(shown(), Vec2(0, 0));
    EXPECT_TRUE(director->blending());

    float lastX = 0;
    for (int i = 1; i <= 3; ++i) {
        Frames(1);
        EXPECT_GT(shown().x, lastX) << "frame " << i;
        lastX = shown().x;
    }
    Frames(1);  // 0.5 s in: half-way on a symmetric ease
    EXPECT_NEAR(shown().x, 5.0f, 1e-4f);
    EXPECT_NEAR(camera->orthographicSize, 4.0f, 1e-4f);
    Frames(3);
    EXPECT_LT(shown().x, 10.0f);
    Frames(1);  // 1.0 s in
    EXPECT_EQ(shown(), Vec2(10, 0));
    EXPECT_EQ(camera->orthographicSize, 3);
    EXPECT_FALSE(director->blending());
}

TEST_F(Cameras, InterruptedBlendTurnsBackFromWhereTheCameraIs) {
    director->blendTime = 1.0f;
    VirtualCamera* a = Vcam("A", {0, 0}, 5, 1);
    VirtualCamera* b = Vcam("B", {10, 0}, 5, 2);
    b->gameObject().SetActive(false);
    Frames(1);
    b->gameObject().SetActive(true);
    Frames(4);  // switch frame + 3 steps towards B
    const Vec2 midway = shown();
    ASSERT_GT(midway.x, 0.5f);

    b->Priority = 0;  // back to A; A is live again by priority
    a->Priority = 3;
    Frames(1);
    EXPECT_EQ(director->live(), a);
    EXPECT_EQ(shown(), midway) << "no jump when a blend is interrupted";
    Frames(8);
    EXPECT_EQ(shown(), Vec2(0, 0));
}

TEST_F(Cameras, PausedTimeHoldsABlend) {
    director->blendTime = 1.0f;
    Vcam("A", {0, 0}, 5, 1);
    Frames(1);
    Vcam("B", {8, 0}, 5, 2);
    Frames(3);
    const Vec2 held = shown();
    engine::Time::timeScale = 0;
    Frames(20);
    EXPECT_EQ(shown(), held);
    engine::Time::timeScale = 1;
    Frames(8);
    EXPECT_EQ(shown(), Vec2(8, 0));
}

TEST_F(Cameras, FollowingCameraTracksItsTargetAndStaysWhenTheTargetGoes) {
    GameObject* player = world.CreateObject("Player");
    player->transform().SetPosition({3, 4});
    VirtualCamera* follow = Vcam("Follow", {0, 0}, 5, 1);
    follow->Follow = &player->transform();
    follow->followOffset = {0, 1};
    Frames(1);
    EXPECT_EQ(shown(), Vec2(3, 5));
    player->transform().SetPosition({-2, 0});
    Frames(1);
    EXPECT_EQ(shown(), Vec2(-2, 1));
    world.Destroy(player);
    Frames(2);
    EXPECT_EQ(shown(), Vec2(-2, 1));
}

TEST_F(Cameras, NoVirtualCameraLeavesTheCameraWhereTheSceneHasIt) {
    camera->transform().SetPosition({7, 7});
    camera->orthographicSize = 9;
    Frames(2);
    EXPECT_EQ(shown(), Vec2(7, 7));
    EXPECT_EQ(camera->orthographicSize, 9);
}

TEST_F(Cameras, MainIsTheFirstActiveCameraAndAspectFollowsTheOutput) {
    EXPECT_EQ(Camera::main(), camera);
    Camera::SetOutputSize({1000, 500});
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    EXPECT_FLOAT_EQ(engine::ReadField(*camera, "aspect").get<float>(), 2.0f);
    EXPECT_THROW(engine::WriteField(*camera, "aspect", 1.0f), engine::ReflectError);
    camera->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

struct MappingCase {
    Vec2 centre;
    float halfHeight;
    Vec2 pixels;
    Vec2 world;
    Vec2 screen;
};

class CameraMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CameraMapping, WorldToScreenAndBack) {
    const MappingCase& c = GetParam();
    CameraView v{c.centre, c.halfHeight, c.pixels};
    const Vec2 s = v.WorldToScreen(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    const Vec2 back = v.ScreenToWorld(s);
    EXPECT_NEAR(back.x, c.world.x, 1e-4f);
    EXPECT_NEAR(back.y, c.world.y, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cameras, CameraMapping,
                         ::testing::Values(
                             // the centre is the middle of the output
                             MappingCase{{0, 0}, 5, {1280, 720}, {0, 0}, {640, 360}},
                             // half the height above the centre is the top edge; y grows downwards
                             MappingCase{{0, 0}, 5, {1280, 720}, {0, 5}, {640, 0}},
                             MappingCase{{0, 0}, 5, {1280, 720}, {0, -5}, {640, 720}},
                             // the right edge is half the height times the aspect away
                             MappingCase{{0, 0}, 5, {1280, 720}, {5 * 1280.0f / 720.0f, 0}, {1280, 360}},
                             // a moved and zoomed camera
                             MappingCase{{10, -4}, 2, {200, 100}, {11, -3}, {125, 25}},
                             MappingCase{{10, -4}, 2, {200, 100}, {6, -6}, {0, 100}}));

}  // namespace

namespace {

// A follow camera with a confiner stays inside the level: at the walls it stops, and it centres
// on a rectangle smaller than its view; the aspect used is the output's.
class ConfinedFollow : public Cameras {
protected:
    void SetUp() override {
        Cameras::SetUp();
        target = world.CreateObject("Target");
        follow = Vcam("Follow", {0, 0}, 5, 1);
        follow->Follow = &target->transform();
        confiner = follow->gameObject().AddComponent<engine::CameraConfiner>();
        confiner->boundsMin = {-20, -10};
        confiner->boundsMax = {40, 10};
    }
    Vec2 At(Vec2 p) {
        target->transform().SetPosition(p);
        Frames(1);
        return shown();
    }
    GameObject* target = nullptr;
    VirtualCamera* follow = nullptr;
    engine::CameraConfiner* confiner = nullptr;
};

TEST_F(ConfinedFollow, StopsAtTheBoundsAndCentresWhereTheViewIsLarger) {
    // 1280x720: half-width 5 * 16/9 = 8.89, half-height 5.
    const float hw = 5.0f * 1280 / 720;
    struct Case {
        Vec2 target, expected;
    } cases[] = {
        {{0, 0}, {0, 0}},                 // inside: follows exactly
        {{-19, 3}, {-20 + hw, 3}},        // near the west wall
        {{39, -9.5f}, {40 - hw, -5}},     // south-east corner
        {{10, 30}, {10, 5}},              // far outside north
    };
    for (const Case& c : cases) {
        const Vec2 got = At(c.target);
        EXPECT_NEAR(got.x, c.expected.x, 1e-4) << c.target.x << "," << c.target.y;
        EXPECT_NEAR(got.y, c.expected.y, 1e-4) << c.target.x << "," << c.target.y;
    }
    confiner->boundsMin = {0, -2};
    confiner->boundsMax = {6, 2};  // smaller than the view both ways
    EXPECT_EQ(At({30, 30}), Vec2(3, 0));
}

TEST_F(ConfinedFollow, UsesTheOutputAspect) {
    Camera::SetOutputSize({1600, 720});
    EXPECT_NEAR(At({-19, 0}).x, -20 + 5.0f * 1600 / 720, 1e-4);
}

TEST_F(ConfinedFollow, ADisabledConfinerLetsTheCameraFollow) {
    confiner->enabled = false;
    EXPECT_EQ(At({-19, 9}), Vec2(-19, 9));
}

// With a column of controls on the right, the play view is the rest: a camera's aim shows at its
// centre, a framed area zooms out until it fits it, and a confiner stops the play view at the
// bounds. Without insets everything is as on the whole output.
TEST_F(ConfinedFollow, FramesIntoThePlayViewLeftClearByTheInsets) {
    const int owner = 0;
    engine::PlayView::SetInsets(&owner, {1280, 720}, {{960, 0, 320, 720}});
    struct Restore {
        const void* o;
        ~Restore() { engine::PlayView::RemoveInsets(o); }
    } restore{&owner};
    const engine::PlayView pv = engine::PlayView::Current({1280, 720});
    EXPECT_EQ(pv.view.x, 0);
    EXPECT_EQ(pv.view.w, 960) << "the largest clear rectangle";

    // Follow: the target at the play view's centre (480 px from the left, 160 px left of the
    // output's centre, at 72 px per unit).
    Vec2 got = At({0, 0});
    EXPECT_NEAR(got.x, 160.0f / 72, 1e-4);
    EXPECT_NEAR(got.y, 0, 1e-4);
    // Near the east bound the play view, not the output, stops at it: the edge sits at 960 px.
    got = At({39, 0});
    engine::CameraView v = camera->view();
    EXPECT_NEAR(v.WorldToScreen({40, 0}).x, 960, 1e-2);

    // A framed camera zooms out until its frame fits the play view, never in.
    VirtualCamera* full = Vcam("Full", {100, 0}, 2, 5);
    full->frame = {24, 6};
    Frames(1);
    EXPECT_NEAR(camera->orthographicSize, 720.0f / 2 / (960.0f / 24), 1e-3) << "the width decides";
    v = camera->view();
    EXPECT_NEAR(v.WorldToScreen({88, 0}).x, 0, 1e-2);
    EXPECT_NEAR(v.WorldToScreen({112, 0}).x, 960, 1e-2);
    full->frame = {2, 2};
    Frames(1);
    EXPECT_GT(camera->orthographicSize, 2.5f) << "a change of zoom glides";
    Frames(2);
    EXPECT_NEAR(camera->orthographicSize, 2, 1e-4) << "a small frame keeps the camera's own size";

    engine::PlayView::RemoveInsets(&owner);
    full->Priority = 0;
    Frames(1);
    EXPECT_EQ(At({0, 0}), Vec2(0, 0)) << "no insets: the whole output";
}

}  // namespace
