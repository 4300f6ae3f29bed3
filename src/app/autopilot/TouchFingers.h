#pragma once
// The bot's inputs as a player's fingers on the screen: its stick becomes a finger held on the
// on-screen joystick, its clicks become taps on the buttons where they are drawn. They go in as
// pointers (engine::Input), the way the screen's touches do, so the touch controls' own rules
// play along: the floating joystick's centre, the dead zone, a button hidden under a panel, a
// joystick the game lets go of.
#include <vector>

#include "app/Script.h"
#include "engine/Math.h"

namespace engine {
class World;
}

namespace app::autopilot {

class TouchFingers {
public:
    static constexpr int kStickFinger = 101;  // pointer ids no real finger is given
    static constexpr int kTapFinger = 102;

    // This frame's actions: joystick and click actions become pointer events now, before the
    // frame's input phase; every other action is handed back to be applied as it is.
    // outputSize: the screen in output pixels, as the UI lays out in it.
    std::vector<Action> Play(engine::World& w, const std::vector<Action>& actions, engine::Vec2 outputSize);

    // The raw deflection (a fraction of the radius) that reads as `value` through a dead zone.
    static float ThroughDeadZone(float value, float deadZone);

private:
    engine::Vec2 wanted_{};  // the stick the bot asked for, y up
    bool down_ = false;      // the stick finger is on the screen
    engine::Vec2 centre_{};  // where it landed, output pixels
    int taps_ = 0;           // taps this frame, each its own finger
};

}  // namespace app::autopilot
