#pragma once
// SDL events → engine::Input. Keys by SDL key name, the mouse as pointer 0, each touch finger
// as a pointer of its own (1, 2, ...), and game controllers through SDL's built-in mapping
// database: left stick (y up) and the A/B/X/Y/Start/Back buttons and shoulders.
//
// Per frame: BeginFrame(), then Handle() for every polled event, then the world's frame.
#include <SDL.h>

#include <map>
#include <set>
#include <string>

#include "engine/Math.h"
#include "engine/platform/Input.h"

namespace engine::sdl {

struct SdlInputSettings {
    bool openControllers = true;  // start SDL's game-controller subsystem and open pads as they appear
    float stickRest = 0.15f;      // stick readings below this length count as centred (pad noise)
};

// The name the keyboard gives the key written as name ("space" gives "Space"); empty when no
// key has that name. Scripts use it to refuse keys that could never be pressed.
std::string KeyNameOf(const std::string& name);

class SdlInput {
public:
    explicit SdlInput(SdlInputSettings settings = {});
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Clears the frame's edges (keys went down, pointers released).
    void BeginFrame();
    // The window's size in SDL window coordinates and the renderer's output in pixels; they
    // differ on high-density displays. Pointer positions are given in output pixels.
    void SetViewport(Vec2 windowSize, Vec2 outputSize);
    // True when the event was input and was taken into engine::Input.
    bool Handle(const SDL_Event& e);

private:
    void Key(const SDL_KeyboardEvent& k, bool down);
    void ReleaseAllKeys();
    void PadButton(SDL_JoystickID pad, Uint8 button, bool down);
    void PadAxis(SDL_JoystickID pad, Uint8 axis, Sint16 value);
    void PadRemoved(SDL_JoystickID pad);
    void UpdateStick();
    Vec2 FromWindow(int x, int y) const;
    Vec2 FromTouch(float x, float y) const;
    int PointerFor(SDL_FingerID finger);

    SdlInputSettings settings_;
    bool subsystem_ = false;
    Vec2 window_{0, 0}, output_{0, 0};
    std::set<std::string> keysHeld_;
    std::map<SDL_FingerID, int> fingers_;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
    std::map<GamepadButton, std::set<SDL_JoystickID>> padHeld_;
    std::map<SDL_JoystickID, Vec2> sticks_;  // raw, y up
    SDL_JoystickID stickOwner_ = -1;                 // the pad whose stick moved last
};

}  // namespace engine::sdl
