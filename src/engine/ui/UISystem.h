#pragma once
// The UI in the frame. The app (window or headless runner) owns one UISystem and calls:
//   - ProcessInput(world, renderer) from the world's input hook (FrameHooks::input), after the
//     backend has filled engine::Input for the frame (Input::BeginFrame, then the events) and
//     after the headless script's actions for the frame;
//   - Draw(world, renderer) from the render hook, after the world has been drawn and before
//     Present().
// Every root Canvas that is active is drawn, in ascending sortingOrder, its tree depth first
// (an element before its children, children in order), in the menus' skin where an image asks
// for it (see Skin.h). Input goes the other way: a new touch belongs to the topmost control
// under it (or is swallowed by a visible Image), and that
// control keeps the pointer until it lifts. Objects inactive in the hierarchy are neither
// drawn nor touchable.
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/MenuNavigator.h"
#include "engine/ui/RectTransform.h"

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace engine::ui {

class Canvas;

class UISystem {
public:
    // Pointers → controls, key and gamepad bindings → clicks, keys and stick → joysticks.
    void ProcessInput(World& world, Renderer& renderer);
    void Draw(World& world, Renderer& renderer);

    // One element as laid out this frame.
    struct Node {
        GameObject* object = nullptr;
        Canvas* canvas = nullptr;
        Rect screen;             // output pixels, y down, object scale applied
        float pixelsPerUnit = 1;  // canvas scale times the object's accumulated scale (vertical)
    };
    // Every visible element in draw order; also tells each canvas the output size.
    static std::vector<Node> Layout(World& world, Vec2 outputSize);

    // Keys, D-pad and stick move a focus between the controls of a menu (see MenuNavigator).
    MenuNavigator& navigator() { return navigator_; }

private:
    // focus: the control whose focus shows, if any.
    void DrawNode(const Node& n, World& world, Renderer& r, const Component* focus) const;

    MenuNavigator navigator_;
};

}  // namespace engine::ui
