#pragma once
// Input state of the current frame, filled by the backend (or the headless script) before the
// frame runs. Keys are named as SDL names them ("Space", "Left Shift", "Escape", "P", "W", ...).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

// A finger or the mouse (id 0); positions in output pixels, origin top-left.
struct Pointer {
    int id = 0;
    Vec2 position{};
    bool down = false;      // held this frame
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
};

enum class GamepadButton { A, B, X, Y, Start, Back, LeftShoulder, RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight };

// What the player used last: on-screen hints and the faint desktop controls follow it.
enum class InputDevice { Touch, Keyboard, Gamepad };

// "A", "B", "X", "Y", "Start", "Back", "LeftShoulder", "RightShoulder", "DPadUp", ... (as scenes write them).
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);
const char* GamepadButtonName(GamepadButton b);

class Input {
public:
    // Called by the backend at the start of each frame: clears the per-frame edges.
    static void BeginFrame();

    static void SetKey(const std::string& key, bool down);
    static bool GetKey(const std::string& key);
    static bool GetKeyDown(const std::string& key);  // went down this frame
    // Whether any key or gamepad button went down this frame.
    static bool AnyDown();
    static bool GetKeyUp(const std::string& key);

    static void SetGamepadButton(GamepadButton b, bool down);
    static bool GetGamepadButton(GamepadButton b);
    static bool GetGamepadButtonDown(GamepadButton b);
    // Left stick, -1..1 each axis, y up.
    static void SetGamepadStick(Vec2 v);
    static Vec2 GamepadStick();

    static void PointerDown(int id, Vec2 pos);
    static void PointerMove(int id, Vec2 pos);
    static void PointerUp(int id, Vec2 pos);
    static const std::vector<Pointer>& Pointers();
    // Pointers that claimed a UI element stay with it until released.
    static void Claim(int id, const void* owner);
    static const void* ClaimOf(int id);

    // Touch until a key, a gamepad button or a pushed stick is seen; a new touch or click sets it back.
    static InputDevice LastDevice();
    static const char* DeviceName(InputDevice d);  // "touch", "keyboard", "gamepad"

    static void Reset();
};

}  // namespace engine
