/*
 * Switches one world between keyboard, touch and gamepad input and checks that an on-screen
 * control fades and shrinks, then returns to its authored look.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/DesktopDim.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"

namespace {

TEST(DesktopDim, FaintAndSmallAfterKeysOrAGamepadFullAgainAtTheFirstTouch) {
    // Input is shared by the whole process, so it is reset here and again at the end.
    engine::Input::Reset();
    engine::World world;
    engine::GameObject* button = world.CreateObject("Fire");
    auto* image = button->AddComponent<engine::ui::Image>();
    image->color = {1, 0.5f, 0, 0.8f};
    engine::GameObject* label = world.CreateObject("Label", button);
    auto* text = label->AddComponent<engine::ui::Text>();
    auto* dim = button->AddComponent<engine::ui::DesktopDim>();
    // Alphas are multiplied by this factor: the image goes from 0.8 to 0.2 and the child label
    // from 1 to 0.25.
    dim->faintAlpha = 0.25f;
    dim->smallScale = 0.5f;
    world.Frame(0.02f);
    EXPECT_FALSE(dim->dimmed());
    EXPECT_FLOAT_EQ(image->color.a, 0.8f);

    engine::Input::SetKey("Space", true);
    world.Frame(0.02f);
    EXPECT_TRUE(dim->dimmed());
    EXPECT_FLOAT_EQ(image->color.a, 0.2f);
    EXPECT_FLOAT_EQ(text->color.a, 0.25f);
    EXPECT_FLOAT_EQ(button->transform().localScale().x, 0.5f);
    EXPECT_TRUE(button->activeInHierarchy()) << "the control stays there";

    engine::Input::SetKey("Space", false);
    engine::Input::PointerDown(0, {10, 10});
    world.Frame(0.02f);
    EXPECT_FALSE(dim->dimmed());
    EXPECT_FLOAT_EQ(image->color.a, 0.8f) << "back to the authored alpha, not compounded";
    EXPECT_FLOAT_EQ(text->color.a, 1.0f);
    EXPECT_FLOAT_EQ(button->transform().localScale().x, 1.0f);

    // The label is removed while the control is at full strength, so the next dimming has to cope
    // with a child it has already handled once.
    engine::Destroy(label);
    world.Frame(0.02f);
    engine::Input::PointerUp(0, {10, 10});
    engine::Input::SetGamepadButton(engine::GamepadButton::A, true);
    world.Frame(0.02f);  // a removed label is skipped, not written through
    EXPECT_TRUE(dim->dimmed());
    EXPECT_FLOAT_EQ(image->color.a, 0.2f);
    engine::Input::Reset();
}

}  // namespace
