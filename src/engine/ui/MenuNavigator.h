#pragma once
// Menus without a pointer: while no joystick is within reach (a menu or a panel, not play), the
// arrow keys, the D-pad and the left stick move a focus between the controls a touch could
// reach; Enter, Space and A click the focused button; left and right move a focused slider.
// The focused control is outlined while the player uses keys or a gamepad.
//
// The focus follows the panels: a panel that comes up over the focused control takes the focus
// to its first control, and when it goes the focus returns to the control it covered. A move
// straight back the way the focus came returns to where it came from.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

class MenuNavigator {
public:
    // A shown button or slider, as laid out this frame; covered when a touch at its centre
    // would land on something above it.
    struct Candidate {
        Component* control = nullptr;
        Rect screen;
        bool covered = false;
    };
    enum class Move { None, Up, Down, Left, Right };

    // This frame's navigation input, read from engine::Input (the stick by its edges).
    struct Request {
        Move move = Move::None;
        bool activate = false;
        bool any() const { return move != Move::None || activate; }
    };
    Request ReadInput();

    // Brings the focus in line with what is shown (candidates in draw order), before a request
    // and after the clicks of a frame. In play there is no menu focus.
    void Follow(const std::vector<Candidate>& candidates, bool inPlay);

    // Applies a request to the candidates (in draw order). The first request with nothing
    // focused only focuses the first control within reach, so a stray key never clicks
    // anything; so does the first request after the focus followed a panel unseen (while keys
    // and pads were not in use). True when it clicked a button.
    bool Apply(const Request& request, const std::vector<Candidate>& candidates);

    // Whether keys or a pad were the last input at the end of the previous frame.
    void SetKeysInUse(bool on) { keysInUse_ = on; }

    Component* focused() const { return focus_.get(); }
    void Focus(Component* c);

    // Drawn over the UI while keys or a gamepad are in use.
    static constexpr Color kHighlight{1.0f, 0.82f, 0.4f, 1};
    void DrawHighlight(Renderer& r, const Rect& focusedScreen) const;

private:
    struct Step {
        Ref<Component> from;
        Move move = Move::None;
        Ref<Component> to;
    };
    void SetFocus(Component* c);

    Ref<Component> focus_;
    bool stickAway_ = false;  // the stick is out of its rest zone (one move per push)
    bool keysInUse_ = false;
    bool unseen_ = false;  // the focus followed a panel while keys and pads were not in use
    std::vector<Ref<Component>> covered_;  // focused controls a panel came up over, oldest first
    std::vector<Ref<Component>> shown_;    // the controls shown at the last Follow
    std::vector<Step> trail_;              // the moves that led to the focus, oldest first
};

}  // namespace engine::ui
