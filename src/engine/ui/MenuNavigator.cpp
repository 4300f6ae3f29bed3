/*
 * ReadInput condenses keys, D-pad and stick into one Request per call, and Apply spends it on a
 * single effect: taking focus, stepping a slider, moving focus or clicking. Focus is looked up
 * again in the candidates on each request, so a control that has left the list loses it at the
 * next one. ReadInput keeps the stick's state between calls, so it should run once a frame even
 * when its result goes unused.
 */
#include "engine/ui/MenuNavigator.h"

#include <cmath>
#include <limits>

#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace engine::ui {
namespace {

// A push past kPush moves once; the stick must come back inside kRest before the next move.
constexpr float kPush = 0.6f, kRest = 0.3f;

Vec2 Centre(const Rect& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }

// Screen direction of a move (y runs down on screen).
Vec2 Direction(MenuNavigator::Move m) {
    switch (m) {
        case MenuNavigator::Move::Up: return {0, -1};
        case MenuNavigator::Move::Down: return {0, 1};
        case MenuNavigator::Move::Left: return {-1, 0};
        case MenuNavigator::Move::Right: return {1, 0};
        case MenuNavigator::Move::None: break;
    }
    return {};
}

bool Pressed(std::initializer_list<const char*> keys, std::initializer_list<GamepadButton> pads) {
    for (const char* k : keys)
        if (Input::GetKeyDown(k)) return true;
    for (GamepadButton b : pads)
        if (Input::GetGamepadButtonDown(b)) return true;
    return false;
}

}  // namespace

MenuNavigator::Request MenuNavigator::ReadInput() {
    Request r;
    if (Pressed({"Up"}, {GamepadButton::DPadUp})) r.move = Move::Up;
    else if (Pressed({"Down"}, {GamepadButton::DPadDown})) r.move = Move::Down;
    else if (Pressed({"Left"}, {GamepadButton::DPadLeft})) r.move = Move::Left;
    else if (Pressed({"Right"}, {GamepadButton::DPadRight})) r.move = Move::Right;

    const Vec2 s = Input::GamepadStick();  // y up
    const float reach = std::max(std::fabs(s.x), std::fabs(s.y));
    // Between kRest and kPush the state holds, so a stick wavering around 0.6 moves once, not
    // repeatedly. The push is marked as spent even when a key has already chosen the move.
    if (!stickAway_ && reach >= kPush) {
        stickAway_ = true;
        if (r.move == Move::None)
            r.move = std::fabs(s.x) > std::fabs(s.y) ? (s.x > 0 ? Move::Right : Move::Left)
                                                     : (s.y > 0 ? Move::Up : Move::Down);
    } else if (stickAway_ && reach < kRest) {
        stickAway_ = false;
    }

    r.activate = Pressed({"Return", "Space", "Keypad Enter"}, {GamepadButton::A});
    return r;
}

void MenuNavigator::Apply(const Request& request, const std::vector<Candidate>& candidates) {
    if (!request.any() || candidates.empty()) return;
    const Candidate* current = nullptr;
    for (const Candidate& c : candidates)
        if (c.control == focus_.get()) current = &c;
    // The request that sets the first focus is used up here, whether it was a move or an
    // activation.
    if (!current) {
        focus_ = candidates.front().control;
        return;
    }

    // Left and right never leave a focused slider; only up and down do.
    if (auto* slider = dynamic_cast<Slider*>(current->control);
        slider && (request.move == Move::Left || request.move == Move::Right)) {
        // A slider from 0 to 1 moves by 0.1 per press, a whole-number one by 1.
        const float step = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 10.0f;
        slider->SetValue(slider->value + (request.move == Move::Right ? step : -step));
        return;
    }

    if (request.move != Move::None) {
        // The nearest control ahead, a sideways step counting twice as much as a step ahead.
        const Vec2 from = Centre(current->screen), dir = Direction(request.move);
        const Candidate* best = nullptr;
        float bestScore = std::numeric_limits<float>::max();
        for (const Candidate& c : candidates) {
            if (&c == current) continue;
            const Vec2 d = Centre(c.screen) - from;
            const float ahead = Vec2::Dot(d, dir);
            // Drops controls behind the current one or level with it, allowing a pixel of layout
            // rounding.
            if (ahead <= 1.0f) continue;
            const float side = std::fabs(d.x * dir.y - d.y * dir.x);
            // Moving down from (100, 100), a control at (100, 300) scores 200, while one at (180,
            // 150) scores 50 + 2 * 80 = 210, so the farther but aligned one wins. On a tie the
            // earlier candidate stays.
            const float score = ahead + 2.0f * side;
            if (score < bestScore) bestScore = score, best = &c;
        }
        // With nothing ahead the focus stays put; it does not wrap around. A move also takes
        // precedence over an activation in the same request.
        if (best) focus_ = best->control;
        return;
    }

    if (request.activate)
        if (auto* button = dynamic_cast<Button*>(current->control)) button->Click();
}

void MenuNavigator::DrawHighlight(Renderer& r, const Rect& s) const {
    constexpr float kMargin = 4, kThickness = 3;
    r.DrawRectOutline({s.x - kMargin, s.y - kMargin, s.w + 2 * kMargin, s.h + 2 * kMargin}, kHighlight, kThickness);
}

}  // namespace engine::ui
