/*
 * Runs small flow components in a bare World built object by object, without a scene file. The
 * scaler tests set up a canvas with one element, give the world an aspect through the override or
 * a real camera, step frames and read the resulting rect. The other tests watch the log, which a
 * listener collects for the life of the fixture, so a component that should be quiet is checked by
 * an empty list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/ui/CameraAspect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/flow/BACKUP.h"
#include "game/flow/Scaler_eigener.h"
#include "game/flow/fadeIn.h"
#include "game/flow/veryImportant.h"

using namespace engine;
using engine::ui::RectTransform;

namespace {

// The listener captures this, so an instance must stay where it was built. The destructor body
// runs before the vector is destroyed, so no line can arrive in a dead list.
struct Lines {
    std::vector<std::pair<log::Level, std::string>> all;
    int id;
    Lines() {
        log::SetConsole(false);
        id = log::AddListener([this](log::Level l, const std::string& t) { all.emplace_back(l, t); });
    }
    ~Lines() { log::RemoveListener(id); }
};

class SmallComponents : public ::testing::Test {
protected:
    // The override is set through a free function, not on the world, so it would outlive the
    // fixture and break the test that expects no aspect at all.
    void TearDown() override { ui::SetAspectOverride(std::nullopt); }

    // An element 300 units high and 100 wide on an 800 x 600 canvas, carrying the scaler.
    RectTransform* ScaledElement(Vec2 anchorMin = {0.5f, 0.5f}, Vec2 anchorMax = {0.5f, 0.5f}, Vec2 sizeDelta = {100, 300}) {
        GameObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<ui::Canvas>()->referenceResolution = {800, 600};
        GameObject* o = world.CreateObject("Background", canvas);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->sizeDelta = sizeDelta;
        o->AddComponent<game::Scaler_eigener>();
        return rt;
    }

    // Members are destroyed in reverse order, so the listener goes before the world and nothing
    // logged while the world is torn down is collected.
    World world;
    Lines lines;
};

TEST_F(SmallComponents, ScalerMakesTheWidthTheHeightTimesTheCameraAspect) {
    struct Case {
        float aspect;
        Vec2 anchorMin, anchorMax, sizeDelta;
        float width;
    };
    // Width is height times aspect: 300 x 2 = 600 and 300 x 0.5 = 150. In the stretched case the
    // height is (0.75 - 0.25) x 600 = 300, so the width must shrink from the canvas's 800 to 600.
    const Case cases[] = {
        {2.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 300}, 600},
        {0.5f, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 300}, 150},
        // Stretched across the canvas and half its height: the anchors stay as they are.
        {2.0f, {0, 0.25f}, {1, 0.75f}, {0, 0}, 600},
    };
    for (const Case& c : cases) {
        ui::SetAspectOverride(c.aspect);
        RectTransform* rt = ScaledElement(c.anchorMin, c.anchorMax, c.sizeDelta);
        world.Frame(1.0f / 60);
        EXPECT_FLOAT_EQ(rt->rect().width, c.width) << c.aspect;
        EXPECT_FLOAT_EQ(rt->rect().height, 300) << c.aspect;
        EXPECT_EQ(rt->anchorMin, c.anchorMin);
        EXPECT_EQ(rt->anchorMax, c.anchorMax);
        // The parent is the canvas that ScaledElement made, so each case starts with its own
        // canvas and element.
        world.Destroy(rt->gameObject().parent());
        world.Frame(1.0f / 60);
    }
}

TEST_F(SmallComponents, ScalerWithoutACameraLeavesTheElementUnchanged) {
    ASSERT_EQ(ui::MainCameraAspect(world), std::nullopt);
    RectTransform* rt = ScaledElement();
    world.Frame(1.0f / 60);
    world.Frame(1.0f / 60);
    EXPECT_EQ(rt->sizeDelta, (Vec2{100, 300}));
}

// The aspect comes from the scene's camera through the registry, whatever component provides it.
TEST_F(SmallComponents, ScalerReadsTheAspectOfTheActiveCamera) {
    const TypeInfo* cameraType = TypeRegistry::Get().Find("Camera");
    // The camera is looked up by name and its aspect read by reflection, so this test needs no
    // camera header and is skipped where no such type is registered.
    if (!cameraType || !cameraType->create || !cameraType->Field("aspect")) GTEST_SKIP() << "no Camera with an aspect";
    GameObject* camObject = world.CreateObject("Main Camera");
    Component* camera = camObject->Attach(cameraType->create(), cameraType->type);
    const float aspect = ReadField(*camera, "aspect").get<float>();
    ASSERT_EQ(ui::MainCameraAspect(world), aspect);
    RectTransform* rt = ScaledElement();
    world.Frame(1.0f / 60);
    EXPECT_FLOAT_EQ(rt->rect().width, 300 * aspect);

    camObject->SetActive(false);  // an inactive camera is no camera
    EXPECT_EQ(ui::MainCameraAspect(world), std::nullopt);
}

TEST_F(SmallComponents, VeryImportantLogsItsErrorLineOncePerFrame) {
    world.CreateObject("Nonsense")->AddComponent<game::veryImportant>();
    for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60);
    // Three frames must give exactly three lines, which also rules out any other output.
    ASSERT_EQ(lines.all.size(), 3u);
    for (const auto& [level, text] : lines.all) {
        EXPECT_EQ(level, log::Level::Error);
        EXPECT_EQ(text, "ERROR 420: stupid located.");
    }
}

TEST_F(SmallComponents, InertComponentsCanBeNamedInScenesAndDoNothing) {
    GameObject* o = world.CreateObject("Holder");
    for (const char* name : {"BACKUP", "fadeIn"}) {
        const TypeInfo* t = TypeRegistry::Get().Find(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->fields.empty()) << name;
        o->Attach(t->create(), t->type);
    }
    EXPECT_NE(o->GetComponent<game::BACKUP>(), nullptr);
    EXPECT_NE(o->GetComponent<game::fadeIn>(), nullptr);
    world.Frame(1.0f / 60);
    EXPECT_TRUE(lines.all.empty());
}

}  // namespace
