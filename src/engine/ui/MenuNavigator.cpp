#include "engine/ui/MenuNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace engine::ui {
namespace {

// A push past kPush moves once; the stick must come back inside kRest before the next move.
constexpr float kPush = 0.6f, kRest = 0.3f;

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

namespace {

// The rectangle's extent along one screen axis (0: x, 1: y).
float Low(const Rect& r, int axis) { return axis == 0 ? r.x : r.y; }
float High(const Rect& r, int axis) { return axis == 0 ? r.x + r.w : r.y + r.h; }

MenuNavigator::Move Opposite(MenuNavigator::Move m) {
    using M = MenuNavigator::Move;
    switch (m) {
        case M::Up: return M::Down;
        case M::Down: return M::Up;
        case M::Left: return M::Right;
        case M::Right: return M::Left;
        case M::None: break;
    }
    return M::None;
}

// Menus are laid out in rows: left and right keep to the row (a sideways gap counts thirty
// times a gap ahead); up and down step to the next row, however far to the side its controls
// lie, so no row is passed over.
constexpr float kSideWeight = 30;

// The gap from `from` ahead to `to`, or a negative number when `to` does not lie wholly beyond
// `from` in that direction (a pixel of overlap allowed).
float Ahead(const Rect& from, const Rect& to, MenuNavigator::Move m) {
    using M = MenuNavigator::Move;
    const int axis = m == M::Left || m == M::Right ? 0 : 1;
    const bool forward = m == M::Right || m == M::Down;  // screen y runs down
    const float gap = forward ? Low(to, axis) - High(from, axis) : Low(from, axis) - High(to, axis);
    return gap < -1.0f ? -1.0f : std::max(gap, 0.0f);
}

// How far `to` lies to the side of the move: the gap between the two across the move, plus a
// tenth of the offset of their centres, to prefer the control straight ahead among equals.
float Aside(const Rect& from, const Rect& to, MenuNavigator::Move m) {
    using M = MenuNavigator::Move;
    const int side = m == M::Left || m == M::Right ? 1 : 0;
    const float gap = std::max({0.0f, Low(to, side) - High(from, side), Low(from, side) - High(to, side)});
    const float centres = std::fabs((Low(to, side) + High(to, side)) - (Low(from, side) + High(from, side))) * 0.5f;
    return gap + 0.1f * centres;
}

// Whether two rectangles share some height (for up and down) or width (left and right): one row.
bool SameRow(const Rect& a, const Rect& b, MenuNavigator::Move m) {
    using M = MenuNavigator::Move;
    const int axis = m == M::Left || m == M::Right ? 0 : 1;
    return Low(a, axis) < High(b, axis) && Low(b, axis) < High(a, axis);
}

// The control a move from `current` goes to, or null.
const MenuNavigator::Candidate* Target(const std::vector<MenuNavigator::Candidate>& candidates,
                                       const MenuNavigator::Candidate& current, MenuNavigator::Move m) {
    using M = MenuNavigator::Move;
    const bool vertical = m == M::Up || m == M::Down;
    // Up and down: the nearest row ahead first.
    const MenuNavigator::Candidate* nearest = nullptr;
    float nearestGap = std::numeric_limits<float>::max();
    if (vertical)
        for (const MenuNavigator::Candidate& c : candidates) {
            if (&c == &current || c.covered) continue;
            const float gap = Ahead(current.screen, c.screen, m);
            if (gap >= 0 && gap < nearestGap) nearestGap = gap, nearest = &c;
        }
    const MenuNavigator::Candidate* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (const MenuNavigator::Candidate& c : candidates) {
        if (&c == &current || c.covered) continue;
        const float gap = Ahead(current.screen, c.screen, m);
        if (gap < 0) continue;
        if (vertical && !SameRow(c.screen, nearest->screen, m)) continue;
        const float score = vertical ? Aside(current.screen, c.screen, m)
                                     : gap + kSideWeight * Aside(current.screen, c.screen, m);
        if (score < bestScore) bestScore = score, best = &c;
    }
    return best;
}

template <class List>
bool Holds(const List& list, const Component* c) {
    for (const auto& x : list)
        if (x == c) return true;
    return false;
}

bool WithinReach(const std::vector<MenuNavigator::Candidate>& candidates, const Component* c) {
    for (const MenuNavigator::Candidate& x : candidates)
        if (x.control == c) return !x.covered;
    return false;
}

bool Shown(const std::vector<MenuNavigator::Candidate>& candidates, const Component* c) {
    for (const MenuNavigator::Candidate& x : candidates)
        if (x.control == c) return true;
    return false;
}

}  // namespace

void MenuNavigator::Focus(Component* c) {
    SetFocus(c);
    covered_.clear();
    unseen_ = false;
}

void MenuNavigator::SetFocus(Component* c) {
    focus_ = c;
    trail_.clear();
}

void MenuNavigator::Follow(const std::vector<Candidate>& candidates, bool inPlay) {
    const auto remember = [&] {
        shown_.clear();
        for (const Candidate& c : candidates) shown_.emplace_back(c.control);
    };
    if (inPlay) {
        SetFocus(nullptr);
        covered_.clear();
        unseen_ = false;
        remember();
        return;
    }
    Component* const before = focus_.get();
    if (before && !WithinReach(candidates, before)) {
        // Covered by a panel: kept for when the panel goes. Hidden or gone: let go.
        if (Shown(candidates, before) && !Holds(covered_, before)) covered_.emplace_back(before);
        SetFocus(nullptr);
    }
    if (!focus_) {
        // A panel went: back to the control it had covered.
        for (size_t i = covered_.size(); i-- > 0;)
            if (WithinReach(candidates, covered_[i].get())) {
                SetFocus(covered_[i].get());
                covered_.resize(i);
                break;
            }
    }
    if (!focus_) {
        // A panel came up: its first control, one that was not shown before.
        for (const Candidate& c : candidates)
            if (!c.covered && !Holds(shown_, c.control)) {
                SetFocus(c.control);
                break;
            }
    }
    // Covered controls that are gone for good are dropped.
    covered_.erase(std::remove_if(covered_.begin(), covered_.end(),
                                  [&](const Ref<Component>& r) { return !Shown(candidates, r.get()); }),
                   covered_.end());
    remember();
    if (focus_.get() != before) unseen_ = focus_ && !keysInUse_;
}

bool MenuNavigator::Apply(const Request& request, const std::vector<Candidate>& candidates) {
    if (!request.any()) return false;
    const Candidate* current = nullptr;
    for (const Candidate& c : candidates)
        if (c.control == focus_.get() && !c.covered) current = &c;
    if (std::exchange(unseen_, false) && current) return false;
    if (!current) {
        for (const Candidate& c : candidates)
            if (!c.covered) {
                SetFocus(c.control);
                break;
            }
        return false;
    }

    if (auto* slider = dynamic_cast<Slider*>(current->control);
        slider && (request.move == Move::Left || request.move == Move::Right)) {
        const float step = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 10.0f;
        slider->SetValue(slider->value + (request.move == Move::Right ? step : -step));
        return false;
    }

    if (request.move != Move::None) {
        // Straight back the way it came: where it came from, so every path can be retraced.
        if (!trail_.empty()) {
            const Step& last = trail_.back();
            if (last.to == current->control && last.move == Opposite(request.move) &&
                WithinReach(candidates, last.from.get())) {
                focus_ = last.from.get();
                trail_.pop_back();
                return false;
            }
        }
        const Candidate* best = Target(candidates, *current, request.move);
        if (best) {
            // A bounded trail: a walk in circles forgets its oldest steps.
            constexpr size_t kTrail = 64;
            if (trail_.size() == kTrail) trail_.erase(trail_.begin());
            trail_.push_back({current->control, request.move, best->control});
            focus_ = best->control;
        }
        return false;
    }

    if (request.activate)
        if (auto* button = dynamic_cast<Button*>(current->control)) return button->Click();
    return false;
}

void MenuNavigator::DrawHighlight(Renderer& r, const Rect& s) const {
    constexpr float kMargin = 4, kThickness = 3;
    r.DrawRectOutline({s.x - kMargin, s.y - kMargin, s.w + 2 * kMargin, s.h + 2 * kMargin}, kHighlight, kThickness);
}

}  // namespace engine::ui
