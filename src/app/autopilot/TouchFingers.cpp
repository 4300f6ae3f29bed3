#include "app/autopilot/TouchFingers.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/UISystem.h"

namespace app::autopilot {
namespace {

using engine::Input;
using engine::Vec2;

// Where an object is drawn now, output pixels, y down; null when it is not on screen (the
// layout holds only what is shown).
const engine::Rect* OnScreen(const std::vector<engine::ui::UISystem::Node>& nodes, const engine::GameObject* o) {
    if (!o) return nullptr;
    for (const auto& n : nodes)
        if (n.object == o) return &n.screen;
    return nullptr;
}

Vec2 Centre(const engine::Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

}  // namespace

float TouchFingers::ThroughDeadZone(float value, float deadZone) {
    value = std::clamp(value, 0.0f, 1.0f);
    if (value == 0) return 0;
    deadZone = std::clamp(deadZone, 0.0f, 0.99f);
    return deadZone + value * (1 - deadZone);
}

std::vector<Action> TouchFingers::Play(engine::World& w, const std::vector<Action>& actions, Vec2 outputSize) {
    const std::vector<engine::ui::UISystem::Node> nodes = engine::ui::UISystem::Layout(w, outputSize);
    std::vector<Action> rest;
    taps_ = 0;
    for (const Action& a : actions) {
        if (a.kind == Action::Kind::Joystick) {
            wanted_ = {a.value[0].get<float>(), a.value[1].get<float>()};
        } else if (a.kind == Action::Kind::Click) {
            // A quick tap: down and up within the frame, as a fast finger gives it. A button
            // not on screen cannot be tapped; the bot looks again next frame.
            if (const engine::Rect* r = OnScreen(nodes, w.FindPath(a.target))) {
                const int id = kTapFinger + taps_++;
                Input::PointerDown(id, Centre(*r));
                Input::PointerUp(id, Centre(*r));
            }
        } else {
            rest.push_back(a);
        }
    }

    engine::GameObject* o = w.FindPath("PlayerUI/Joystick");
    auto* stick = o ? o->GetComponent<engine::ui::Joystick>() : nullptr;
    const engine::Rect* at = stick ? OnScreen(nodes, o) : nullptr;
    if (down_ && (!at || !stick->held())) {
        // Hidden, or let go of by the game: the finger lifts, and as with a scripted stick the
        // bot's last deflection is gone until it asks again.
        Input::PointerUp(kStickFinger, centre_);
        down_ = false;
        wanted_ = {};
        return rest;
    }
    const float m = wanted_.Length();
    if (m < 1e-6f || !at) {
        if (down_) Input::PointerUp(kStickFinger, centre_);
        down_ = false;
        wanted_ = {};
        return rest;
    }
    if (!down_) {
        // On the stick's place: a floating stick centres there, a fixed one is there. The
        // deflection follows in the next frame, once the stick holds the finger.
        centre_ = Centre(*at);
        Input::PointerDown(kStickFinger, centre_);
        down_ = true;
        return rest;
    }
    const Vec2 radius = Vec2{at->w * 0.5f, at->h * 0.5f} * stick->HandleRange;
    const float raw = ThroughDeadZone(m, stick->DeadZone) / m;
    Input::PointerMove(kStickFinger, centre_ + Vec2{wanted_.x * raw * radius.x, -wanted_.y * raw * radius.y});
    return rest;
}

}  // namespace app::autopilot
