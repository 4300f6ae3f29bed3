// The road from the main menu into a level and back, once with the keyboard alone and once
// with a gamepad alone, fed through the SDL input layer as the window feeds it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "backend/sdl/SdlInput.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"

using namespace engine;

namespace {

// The event starts zeroed and only the key symbol is set, so a binding that read the scancode
// would not see these keys.
SDL_Event KeyEvent(SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    return e;
}

// Carries the same controller id, 1, as StickEvent, so buttons and stick come from one pad.
SDL_Event PadButtonEvent(SDL_GameControllerButton b, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 1;
    e.cbutton.button = static_cast<Uint8>(b);
    return e;
}

SDL_Event StickEvent(SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 1;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

// One way of playing: how to press the menu's keys, move, and pause.
struct Controls {
    // Also becomes the test's name suffix, so it must be unique and made of characters GoogleTest
    // accepts there.
    const char* name;
    // Each makes the press event for true and the release event for false.
    std::function<SDL_Event(bool)> down, enter, pause;
    std::function<SDL_Event(bool)> moveRight;  // held to walk right
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Controls.
void PrintTo(const Controls& c, std::ostream* os) { *os << c.name; }

class MenusWithoutPointer : public ::testing::TestWithParam<Controls> {
protected:
    // Preferences, input, audio and time scale are shared by the whole process, so they are set up
    // afresh before the first scene loads. The build list comes before scene 0, which is an index
    // into it.
    void SetUp() override {
        log::SetConsole(false);
        PlayerPrefs::OpenInMemory();  // a first start
        platform::StopServices();
        Input::Reset();
        audio::SetBackend(std::make_unique<SilentAudioBackend>());
        world = std::make_unique<World>(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
        // The hooks hold this fixture and use its ui and renderer, so the world must not run after
        // they are gone.
        world->hooks.input = [this] { ui.ProcessInput(*world, renderer); };
        world->hooks.cameras = [this] { CameraDirector::UpdateAll(*world); };
        world->LoadBuildList();
        world->LoadSceneNow(0);
    }
    // The test leaves the game paused if it stops early; without the reset the next test would
    // start with time standing still.
    void TearDown() override {
        world.reset();
        Time::timeScale = 1;
        Input::Reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(1.0f / 60.0f);
            // Comes after the frame, so events handed in beforehand are still there for the first
            // frame to read.
            input.BeginFrame();
        }
    }
    // Press and release get a frame each; handed in together, the key would already be up when the
    // frame looked.
    void Press(const std::function<SDL_Event(bool)>& make) {
        input.Handle(make(true));
        Frames(1);
        input.Handle(make(false));
        Frames(1);
    }
    std::string FocusedName() {
        const Component* c = ui.navigator().focused();
        return c ? c->gameObject().name() : "";
    }
    // Moves the focus down until it reaches the named control; false if it never does.
    bool FocusDownTo(const std::string& name, const Controls& c) {
        // Checks before each press, so a control already in focus needs none; the limit of 12 ends
        // the search if the focus never gets there.
        for (int i = 0; i < 12 && FocusedName() != name; ++i) Press(c.down);
        return FocusedName() == name;
    }
    bool WaitForScene(int index, float seconds) {
        // Counts frames at 60 a second, so 5 seconds is at most 300 frames, and the limit still
        // holds while the time scale is 0.
        for (int i = 0; i < static_cast<int>(seconds * 60) && world->activeSceneIndex() != index; ++i) Frames(1);
        return world->activeSceneIndex() == index;
    }

    std::unique_ptr<World> world;
    ui::UISystem ui;
    // No real device is opened; the pad exists only as the events made above.
    sdl::SdlInput input{sdl::SdlInputSettings{.openControllers = false}};
    NullRenderer renderer{{1280, 720}};
};

TEST_P(MenusWithoutPointer, FromTheMainMenuIntoALevelAndBack) {
    const Controls& c = GetParam();
    Frames(30);
    ASSERT_TRUE(FocusDownTo("PlayButton", c));
    Press(c.enter);
    ASSERT_TRUE(WaitForScene(1, 5)) << "Play leads a first-time player into level 1";

    Frames(120);  // the fade and the title
    GameObject* player = world->FindPath("Player");
    ASSERT_NE(player, nullptr);
    const float startX = player->transform().position().x;
    // Held for 60 frames, one second, in which the player must cover more than 2 units.
    input.Handle(c.moveRight(true));
    Frames(60);
    input.Handle(c.moveRight(false));
    Frames(10);
    EXPECT_GT(player->transform().position().x, startX + 2) << "walked right";

    Press(c.pause);
    EXPECT_EQ(Time::timeScale, 0) << "paused";
    // The menu has to keep taking input while the time scale is 0, or the focus would never move.
    ASSERT_TRUE(FocusDownTo("MainMenuButton", c)) << "the pause panel's way back to the menu";
    Press(c.enter);
    EXPECT_TRUE(WaitForScene(0, 5)) << "back in the main menu";
}

// Both sets of controls run the same test body; the stick is pushed fully right with 32767 and let
// go with 0.
INSTANTIATE_TEST_SUITE_P(
    Road, MenusWithoutPointer,
    ::testing::Values(
        Controls{"Keyboard", [](bool d) { return KeyEvent(SDLK_DOWN, d); }, [](bool d) { return KeyEvent(SDLK_RETURN, d); },
                 [](bool d) { return KeyEvent(SDLK_ESCAPE, d); }, [](bool d) { return KeyEvent(SDLK_d, d); }},
        Controls{"Gamepad", [](bool d) { return PadButtonEvent(SDL_CONTROLLER_BUTTON_DPAD_DOWN, d); },
                 [](bool d) { return PadButtonEvent(SDL_CONTROLLER_BUTTON_A, d); },
                 [](bool d) { return PadButtonEvent(SDL_CONTROLLER_BUTTON_START, d); },
                 [](bool d) { return StickEvent(SDL_CONTROLLER_AXIS_LEFTX, d ? 32767 : 0); }}),
    [](const ::testing::TestParamInfo<Controls>& i) { return std::string(i.param.name); });

}  // namespace
