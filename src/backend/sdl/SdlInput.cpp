/*
 * Turns SDL events into the calls of the engine's Input: named keys, numbered pointers, gamepad
 * buttons and one stick. Handle sorts each event to a helper and returns whether its kind counts
 * as input. Mouse and finger positions are scaled to output pixels with the sizes last given to
 * SetViewport, so those must be current before pointer events arrive. Held keys, finger numbers
 * and each pad's buttons and stick are remembered here, so that losing focus or unplugging a pad
 * can release what it held.
 */
#include "backend/sdl/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine::sdl {
namespace {

// Buttons without an entry give nullopt, which PadButton drops without touching any state.
std::optional<GamepadButton> PadButtonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
        case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
        default: return std::nullopt;
    }
}

// The negative end of a Sint16 reaches one step further than the positive: -32768 / 32767 falls
// just below -1, and the clamp brings it back.
float AxisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

SdlInput::SdlInput(SdlInputSettings settings) : settings_(settings) {
    if (settings_.openControllers) {
        // SDL reports pads already plugged in as "added" events once the subsystem runs.
        subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (subsystem_) SDL_GameControllerEventState(SDL_ENABLE);
    }
}

// Pads are closed while the subsystem still runs. It is quit only if the constructor's own start
// succeeded, which keeps SDL's count of starts and quits balanced.
SdlInput::~SdlInput() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::BeginFrame() { Input::BeginFrame(); }

void SdlInput::SetViewport(Vec2 windowSize, Vec2 outputSize) {
    window_ = windowSize;
    output_ = outputSize;
}

// Mouse events count in window units, which differ from output pixels on a high-density display:
// with an 800 wide window and a 1600 wide output, x = 400 becomes 800. An axis whose size is not
// yet known (zero) keeps a scale of 1, which also avoids dividing by zero.
Vec2 SdlInput::FromWindow(int x, int y) const {
    const float sx = window_.x > 0 && output_.x > 0 ? output_.x / window_.x : 1;
    const float sy = window_.y > 0 && output_.y > 0 ? output_.y / window_.y : 1;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

// Touch positions come normalised to the window.
Vec2 SdlInput::FromTouch(float x, float y) const { return {x * output_.x, y * output_.y}; }

// Pointer 0 is the mouse, so fingers count from 1. A finger keeps its number until it lifts: with
// 1 and 2 down, lifting the first frees 1, and the next touch gets 1 again while the other stays
// 2.
int SdlInput::PointerFor(SDL_FingerID finger) {
    if (auto it = fingers_.find(finger); it != fingers_.end()) return it->second;
    // The smallest free number, so ids stay small however many touches a session sees.
    auto used = [this](int n) {
        for (const auto& [f, taken] : fingers_)
            if (taken == n) return true;
        return false;
    };
    int id = 1;
    while (used(id)) ++id;
    fingers_[finger] = id;
    return id;
}

bool SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            Key(e.key, e.type == SDL_KEYDOWN);
            return true;
        case SDL_WINDOWEVENT:
            // Keys let go while another window had focus would otherwise stay held.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAllKeys();
            return false;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL can also send a touch as mouse events; taking those too would press pointer 0
            // alongside the finger's own pointer.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            if (e.type == SDL_MOUSEBUTTONDOWN) Input::PointerDown(0, FromWindow(e.button.x, e.button.y));
            else Input::PointerUp(0, FromWindow(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;  // the touch itself is handled
            Input::PointerMove(0, FromWindow(e.motion.x, e.motion.y));
            return true;

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // the mouse itself is handled
            const Vec2 at = FromTouch(e.tfinger.x, e.tfinger.y);
            const int id = PointerFor(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                Input::PointerDown(id, at);
            } else if (e.type == SDL_FINGERMOTION) {
                Input::PointerMove(id, at);
            } else {
                Input::PointerUp(id, at);
                // Forgotten only after PointerUp has used the number, which is then free for the
                // next touch.
                fingers_.erase(e.tfinger.fingerId);
            }
            return true;
        }

        case SDL_CONTROLLERDEVICEADDED:
            if (subsystem_) {
                // For an added pad `which` is a device index, for all other pad events an instance
                // id; hence the lookup of the id that keys pads_. Opening a pad twice only raises
                // SDL's reference count, so the extra close leaves the first handle working.
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                    if (pads_.count(id)) SDL_GameControllerClose(pad);  // already open
                    else pads_[id] = pad;
                }
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            PadRemoved(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            PadButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            PadAxis(e.caxis.which, e.caxis.axis, e.caxis.value);
            return true;
        default:
            return false;
    }
}

// Brings a key name into the spelling Key() reports, so that the two compare equal: "a" becomes
// "A". An unknown name gives an empty string.
std::string KeyNameOf(const std::string& name) {
    if (name.empty()) return "";
    // Key() names a key by its key code, else by its scan code: the same order here.
    if (const SDL_Keycode k = SDL_GetKeyFromName(name.c_str()); k != SDLK_UNKNOWN) {
        const std::string n = SDL_GetKeyName(k);
        if (!n.empty()) return n;
    }
    if (const SDL_Scancode s = SDL_GetScancodeFromName(name.c_str()); s != SDL_SCANCODE_UNKNOWN) return SDL_GetScancodeName(s);
    return "";
}

void SdlInput::Key(const SDL_KeyboardEvent& k, bool down) {
    // Auto-repeat sends further key-downs for a key already held; only the first counts.
    if (k.repeat) return;
    std::string name = SDL_GetKeyName(k.keysym.sym);
    if (name.empty()) name = SDL_GetScancodeName(k.keysym.scancode);
    if (name.empty()) return;
    Input::SetKey(name, down);
    if (down) keysHeld_.insert(name);
    else keysHeld_.erase(name);
}

void SdlInput::ReleaseAllKeys() {
    for (const std::string& k : keysHeld_) Input::SetKey(k, false);
    keysHeld_.clear();
}

void SdlInput::PadButton(SDL_JoystickID pad, Uint8 button, bool down) {
    const std::optional<GamepadButton> b = PadButtonOf(button);
    if (!b) return;
    // Held while any pad holds it.
    std::set<SDL_JoystickID>& holders = padHeld_[*b];
    if (down) holders.insert(pad);
    else holders.erase(pad);
    // With A held on two pads, letting go on one leaves the other in the set, and the button stays
    // down.
    Input::SetGamepadButton(*b, !holders.empty());
}

// An event carries one axis, so the other is kept per pad in sticks_. The pad whose left stick
// reported last drives the game's stick; other axes change nothing.
void SdlInput::PadAxis(SDL_JoystickID pad, Uint8 axis, Sint16 value) {
    Vec2& s = sticks_[pad];
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) s.x = AxisValue(value);
    else if (axis == SDL_CONTROLLER_AXIS_LEFTY) s.y = -AxisValue(value);  // SDL's y runs down
    else return;
    stickOwner_ = pad;
    UpdateStick();
}

// The rest zone is round, measured on the stick's length: with a rest of 0.2, (0.1, 0.1) has
// length 0.14 and counts as centred. From the limit on, the value passes unscaled. An owner
// without an entry gives a centred stick.
void SdlInput::UpdateStick() {
    auto it = sticks_.find(stickOwner_);
    const Vec2 s = it == sticks_.end() ? Vec2{} : it->second;
    Input::SetGamepadStick(s.Length() < settings_.stickRest ? Vec2{} : s);
}

// Takes the pad out of everything it held: a button goes up unless another pad still holds it. The
// stick entry is erased before UpdateStick, and owner -1 matches no pad, so the stick centres
// until some pad's stick moves again.
void SdlInput::PadRemoved(SDL_JoystickID pad) {
    if (auto it = pads_.find(pad); it != pads_.end()) {
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
    }
    for (auto& [b, holders] : padHeld_)
        if (holders.erase(pad)) Input::SetGamepadButton(b, !holders.empty());
    sticks_.erase(pad);
    if (stickOwner_ == pad) {
        stickOwner_ = -1;
        UpdateStick();
    }
}

}  // namespace engine::sdl
