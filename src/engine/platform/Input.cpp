/*
 * Keeps the process-wide input state that the backend writes through the setters and the game
 * reads through the getters. Held keys, pad buttons and pointers last across frames, while the
 * down and up sets and the pointer flags mark changes since the last BeginFrame. So BeginFrame has
 * to run before a frame's events are fed in, or their edges are wiped before anyone reads them.
 * Nothing here locks, so calls have to come from one thread.
 */
#include "engine/platform/Input.h"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

struct State {
    std::set<std::string> held, down, up;
    std::set<GamepadButton> padHeld, padDown;
    Vec2 stick{};
    std::vector<Pointer> pointers;
    std::map<int, const void*> claims;
    InputDevice last = InputDevice::Touch;
};

State& S() {
    static State s;
    return s;
}

// Indexed by the enum value, so the order has to match GamepadButton exactly; LeftShoulder, for
// instance, is 6 in both.
constexpr const char* kPadNames[] = {"A",    "B",          "X",           "Y",      "Start",    "Back",
                                     "LeftShoulder", "RightShoulder", "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};

// A stick resting off-centre by less than this is not the player picking up the pad.
constexpr float kStickWake = 0.5f;

}  // namespace

std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
    for (size_t i = 0; i < std::size(kPadNames); ++i)
        if (name == kPadNames[i]) return static_cast<GamepadButton>(i);
    return std::nullopt;
}

const char* GamepadButtonName(GamepadButton b) {
    const auto i = static_cast<size_t>(b);
    return i < std::size(kPadNames) ? kPadNames[i] : "?";
}

void Input::BeginFrame() {
    State& s = S();
    s.down.clear();
    s.up.clear();
    s.padDown.clear();
    // Released pointers are gone after the frame that saw them lift.
    std::erase_if(s.pointers, [&s](const Pointer& p) {
        // The claim goes too, or a later touch with the same id would inherit the old owner.
        if (p.released) s.claims.erase(p.id);
        return p.released;
    });
    for (Pointer& p : s.pointers) p.pressed = false;
}

void Input::SetKey(const std::string& key, bool isDown) {
    State& s = S();
    if (isDown) {
        // Only a key not already held gives an edge, so key repeat does not fire GetKeyDown again.
        // A press and release between two BeginFrame calls leaves the key in both down and up,
        // though no longer held.
        if (s.held.insert(key).second) s.down.insert(key);
        s.last = InputDevice::Keyboard;
    } else if (s.held.erase(key)) {
        s.up.insert(key);
    }
}

bool Input::GetKey(const std::string& key) { return S().held.count(key) > 0; }
bool Input::GetKeyDown(const std::string& key) { return S().down.count(key) > 0; }
bool Input::AnyDown() { return !S().down.empty() || !S().padDown.empty(); }
bool Input::GetKeyUp(const std::string& key) { return S().up.count(key) > 0; }

void Input::SetGamepadButton(GamepadButton b, bool isDown) {
    State& s = S();
    if (isDown) {
        if (s.padHeld.insert(b).second) s.padDown.insert(b);
        s.last = InputDevice::Gamepad;
    } else {
        s.padHeld.erase(b);
    }
}
bool Input::GetGamepadButton(GamepadButton b) { return S().padHeld.count(b) > 0; }
bool Input::GetGamepadButtonDown(GamepadButton b) { return S().padDown.count(b) > 0; }
void Input::SetGamepadStick(Vec2 v) {
    S().stick = v;
    // A stick at (0.3, 0.3) has length 0.42 and leaves the device alone; (0.4, 0.4) has 0.57 and
    // switches it.
    if (v.Length() >= kStickWake) S().last = InputDevice::Gamepad;
}
Vec2 Input::GamepadStick() { return S().stick; }

void Input::PointerDown(int id, Vec2 pos) {
    State& s = S();
    for (Pointer& p : s.pointers)
        if (p.id == id && !p.released) {
            // A second down for a live id only moves it, so one id never has two live entries and
            // pressed is not raised again.
            p.position = pos;
            return;
        }
    s.pointers.push_back({id, pos, true, true, false});
    s.last = InputDevice::Touch;
}

void Input::PointerMove(int id, Vec2 pos) {
    for (Pointer& p : S().pointers)
        if (p.id == id && !p.released) p.position = pos;
}

void Input::PointerUp(int id, Vec2 pos) {
    for (Pointer& p : S().pointers)
        if (p.id == id && !p.released) {
            p.position = pos;
            p.down = false;
            p.released = true;
        }
}

const std::vector<Pointer>& Input::Pointers() { return S().pointers; }

void Input::Claim(int id, const void* owner) { S().claims[id] = owner; }

const void* Input::ClaimOf(int id) {
    auto it = S().claims.find(id);
    return it == S().claims.end() ? nullptr : it->second;
}

InputDevice Input::LastDevice() { return S().last; }

const char* Input::DeviceName(InputDevice d) {
    switch (d) {
        case InputDevice::Keyboard: return "keyboard";
        case InputDevice::Gamepad: return "gamepad";
        case InputDevice::Touch: break;
    }
    return "touch";
}

void Input::Reset() { S() = State{}; }

}  // namespace engine
