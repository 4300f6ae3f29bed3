/*
 * Feeds hand-made SDL events to SdlInput and checks the state that appears in the engine's global
 * Input. Events passed to Handle take effect at once, while BeginFrame ends the one-frame states
 * such as a fresh key press or a lifted finger, so the order of these calls is part of what is
 * tested. The cases cover key names, mouse and touch pointers, and controller input.
 */
#include <gtest/gtest.h>

#include "backend/sdl/SdlInput.h"
#include "engine/platform/Input.h"

using namespace engine;

namespace {

// Synthetic events only: no window, no video driver and no controller subsystem needed.
class SdlInputEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // Input is shared by the whole process, so it is reset before and after each test to keep
        // held keys and pointers from leaking into another.
        Input::Reset();
        input.SetViewport({400, 300}, {800, 600});  // a double-density output
    }
    void TearDown() override { Input::Reset(); }

    // The event is zeroed and only the key code, direction and repeat flag are set, so the key is
    // identified by its code alone.
    static SDL_Event Key(SDL_Keycode sym, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // Coordinates are fractions of the window from 0 to 1, as SDL reports touches. The default
    // touch device is an arbitrary number that differs from SDL_MOUSE_TOUCHID.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = touch;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    static SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the member filled in has to be the one that belongs to the
        // event type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }
    // The result points into the list of pointers, so the tests look it up again after each event
    // and do not keep it.
    const Pointer* PointerWith(int id) const {
        for (const Pointer& p : Input::Pointers())
            if (p.id == id) return &p;
        return nullptr;
    }

    sdl::SdlInput input{sdl::SdlInputSettings{.openControllers = false}};
};

TEST_F(SdlInputEvents, KeysAreNamedAsSdlNamesThem) {
    for (SDL_Keycode k : {SDLK_SPACE, SDLK_LSHIFT, SDLK_ESCAPE, SDLK_w, SDLK_LEFT}) input.Handle(Key(k, true));
    for (const char* name : {"Space", "Left Shift", "Escape", "W", "Left"}) {
        EXPECT_TRUE(Input::GetKey(name)) << name;
        EXPECT_TRUE(Input::GetKeyDown(name)) << name;
    }
    // Ends the frame of the first press; otherwise GetKeyDown would still be true and the repeat
    // below would prove nothing.
    input.BeginFrame();
    input.Handle(Key(SDLK_SPACE, true, true));  // auto-repeat is not a new press
    EXPECT_FALSE(Input::GetKeyDown("Space"));
    input.Handle(Key(SDLK_SPACE, false));
    EXPECT_FALSE(Input::GetKey("Space"));

    // W and Left Shift are still down here and get no key-up event. Losing the focus has to
    // release them, since their key-ups may go to another window and they would stay stuck.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.Handle(focus);
    EXPECT_FALSE(Input::GetKey("W"));
    EXPECT_FALSE(Input::GetKey("Left Shift"));
}

TEST_F(SdlInputEvents, MouseIsPointerZeroAndFingersArePointersOfTheirOwn) {
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    input.Handle(Finger(SDL_FINGERDOWN, 1234, 0.5f, 0.25f));
    // SDL's finger ids can be any number; fingers get the lowest free pointer number from 1 up, so
    // 1234 becomes 1 and this one becomes 2.
    input.Handle(Finger(SDL_FINGERDOWN, 99, 0.1f, 0.1f));
    ASSERT_NE(PointerWith(0), nullptr);
    EXPECT_EQ(PointerWith(0)->position, (Vec2{200, 100}));  // window → output pixels
    ASSERT_NE(PointerWith(1), nullptr);
    EXPECT_EQ(PointerWith(1)->position, (Vec2{400, 150}));  // touch is normalised to the window
    ASSERT_NE(PointerWith(2), nullptr);

    input.Handle(Finger(SDL_FINGERMOTION, 1234, 0.75f, 0.5f));
    EXPECT_EQ(PointerWith(1)->position, (Vec2{600, 300}));
    input.Handle(Finger(SDL_FINGERUP, 1234, 0.75f, 0.5f));
    // A lifted finger stays listed as released until BeginFrame, which is what frees number 1 for
    // the next touch.
    EXPECT_TRUE(PointerWith(1)->released);
    input.BeginFrame();
    input.Handle(Finger(SDL_FINGERDOWN, 555, 0.2f, 0.2f));  // the freed number is reused
    ASSERT_NE(PointerWith(1), nullptr);
    EXPECT_TRUE(PointerWith(1)->pressed);

    // SDL's mouse events made up from touches, and touches made up from the mouse, are dropped.
    const size_t before = Input::Pointers().size();
    input.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_TOUCH_MOUSEID));
    input.Handle(Finger(SDL_FINGERDOWN, 77, 0.9f, 0.9f, SDL_MOUSE_TOUCHID));
    input.Handle(Mouse(SDL_MOUSEMOTION, 300, 200, SDL_TOUCH_MOUSEID));
    EXPECT_EQ(Input::Pointers().size(), before);
    // Had the made-up motion been accepted, the mouse would now be at (600, 400).
    EXPECT_EQ(PointerWith(0)->position, (Vec2{200, 100}));
}

TEST_F(SdlInputEvents, ControllerButtonsAndLeftStickYUp) {
    SDL_Event b{};
    b.type = SDL_CONTROLLERBUTTONDOWN;
    // Instance id of the pad; the button, axis and removal events must all carry the same one.
    b.cbutton.which = 3;
    b.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    input.Handle(b);
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::Start));

    SDL_Event a{};
    a.type = SDL_CONTROLLERAXISMOTION;
    a.caxis.which = 3;
    a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL's y axis grows downwards, so its lowest value has to come out as exactly +1.
    a.caxis.value = -32768;  // pushed away from the player
    input.Handle(a);
    a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    a.caxis.value = 16384;
    input.Handle(a);
    EXPECT_NEAR(Input::GamepadStick().x, 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(Input::GamepadStick().y, 1.0f);

    // The event still names the left stick's x axis from the step above. 1000 is about 0.03 of
    // full travel, and the -1500 on y about 0.05; both must read as exactly zero.
    a.caxis.value = 1000;  // resting noise
    input.Handle(a);
    a.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    a.caxis.value = -1500;
    input.Handle(a);
    EXPECT_EQ(Input::GamepadStick(), (Vec2{}));

    // Unplugging a pad lets go of what it held.
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    gone.cdevice.which = 3;
    input.Handle(gone);
    // Start never received a button-up event, so only the removal can have released it.
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::Start));
}

}  // namespace
