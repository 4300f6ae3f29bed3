#pragma once
// Menus without a pointer: while no joystick is on screen (a menu or a panel, not play), the
// arrow keys, the D-pad and the left stick move a focus between the controls a touch could
// reach; Enter, Space and A click the focused button; left and right move a focused slider.
// The focused control is outlined while the player uses keys or a gamepad.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

class MenuNavigator {
public:
    // A button or slider that a touch at its centre would reach, as laid out this frame.
    struct Candidate {
        Component* control = nullptr;
        Rect screen;
    };
    enum class Move { None, Up, Down, Left, Right };

    // This frame's navigation input, read from engine::Input (the stick by its edges).
    struct Request {
        Move move = Move::None;
        bool activate = false;
        bool any() const { return move != Move::None || activate; }
    };
    Request ReadInput();

    // Applies a request to the candidates (in draw order). The first request with nothing
    // focused only focuses the first candidate, so a stray key never clicks anything.
    void Apply(const Request& request, const std::vector<Candidate>& candidates);

    Component* focused() const { return focus_.get(); }
    void Focus(Component* c) { focus_ = c; }

    // Drawn over the UI while keys or a gamepad are in use.
    static constexpr Color kHighlight{1.0f, 0.82f, 0.4f, 1};
    void DrawHighlight(Renderer& r, const Rect& focusedScreen) const;

private:
    Ref<Component> focus_;
    bool stickAway_ = false;  // the stick is out of its rest zone (one move per push)
};

}  // namespace engine::ui
