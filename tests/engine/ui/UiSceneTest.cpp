#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/io/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "support/TempAssets.h"

using namespace engine;
using namespace engine::ui;
using testing_support::TempAssets;

namespace {

// The play controls as a level scene would author them, driven through the UI system.
TEST(UiScene, AuthoredControlsLoadAndWork) {
    TempAssets assets;
    const std::string path = assets.Write("scenes/ui.json", R"({
      "objects": [
        { "name": "Target", "components": { "UiProbe": {} } },
        { "name": "PlayerUI", "components": { "Canvas": { "referenceResolution": [800, 600] } }, "children": [
          { "name": "Joystick", "components": {
              "RectTransform": { "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [100, 100] },
              "Joystick": { "DeadZone": 0.1, "AxisOptions": "Both", "SnapX": true } } },
          { "name": "FireButton", "components": {
              "RectTransform": { "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-100, 100] },
              "Image": { "color": "#ff000080" },
              "Button": { "onClick": [":UiProbe.Hit", {"call": "Target:UiProbe.Count", "args": [5]}],
                          "key": "Space", "gamepadButton": "A" },
              "Text": { "text": "Fire", "alignment": "MiddleCenter", "fontSize": 20 } } } ] } ]
    })");
    ui_test::ErrorLines errors;
    World world(assets.root());
    world.LoadSceneFileNow(path);
    NullRenderer renderer({800, 600});
    UISystem ui;
    world.hooks.input = [&] { ui.ProcessInput(world, renderer); };
    world.hooks.render = [&] { ui.Draw(world, renderer); };
    Input::Reset();

    auto* probe = world.FindFirst<ui_test::UiProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(world.FindPath("PlayerUI/FireButton")->GetComponent<Text>()->alignment, TextAnchor::MiddleCenter);
    Input::SetGamepadButton(GamepadButton::A, true);
    world.Frame(1.0f / 60);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit", "Count5"}));

    Input::BeginFrame();
    Input::PointerDown(0, {100, 600 - 100 + 25});  // half the radius below the centre
    world.Frame(1.0f / 60);
    auto* stick = world.FindPath("PlayerUI/Joystick")->GetComponent<Joystick>();
    EXPECT_FLOAT_EQ(stick->Horizontal(), 0);
    EXPECT_FLOAT_EQ(stick->Vertical(), -(0.5f - 0.1f) / 0.9f) << "rising from the dead zone's edge";
    EXPECT_TRUE(errors.lines.empty());
    Input::Reset();
}

TEST(UiScene, BadBindingsAndNamesAreSceneErrors) {
    struct Case {
        const char* component;
        const char* message;
    };
    // No scene here has an object called Target, yet the first case must be refused for the
    // method's name.
    const Case cases[] = {
        {R"("Button": { "onClick": "Target:UiProbe.Missing" })", "UiProbe has no method 'Missing'"},
        {R"("Button": { "onClick": ":Nobody.Hit" })", "no component type 'Nobody'"},
        {R"("Button": { "gamepadButton": "Triangle" })", "Triangle"},
        {R"("Slider": { "onValueChanged": {"call": ":UiProbe.Value", "args": []} })", "takes 1"},
        {R"("Text": { "alignment": "Centre" })", "Centre"},
        {R"("Joystick": { "AxisOptions": "Diagonal" })", "Diagonal"},
    };
    for (const Case& c : cases) {
        TempAssets assets;
        const std::string path = assets.Write("scenes/bad.json", std::string(R"({ "objects": [
            { "name": "PlayerUI", "components": { "Canvas": {} }, "children": [
              { "name": "Control", "components": { )") + c.component + R"( } } ] } ] })");
        World world(assets.root());
        try {
            world.LoadSceneFileNow(path);
            // Reached only if the load did not throw, which is itself the failure.
            ADD_FAILURE() << "loaded: " << c.component;
        } catch (const SceneError& e) {
            const std::string what = e.what();
            // The message must name the file, the object's path and the cause, so that an author
            // can find the mistake.
            EXPECT_NE(what.find("bad.json"), std::string::npos) << what;
            EXPECT_NE(what.find("PlayerUI/Control"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
        }
    }
}

}  // namespace
