#pragma once
// The root of a UI tree, drawn over the world. It scales its reference resolution to the output
// the way common UI scalers do: a blend, in log space, between matching the output's width
// (matchWidthOrHeight 0) and its height (1). Children are laid out in canvas units.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace engine::ui {

class Canvas : public Component {
public:
    Vec2 referenceResolution{800, 600};
    float matchWidthOrHeight = 0;
    int sortingOrder = 0;  // canvases draw in ascending order, later on top

    // Output pixels per canvas unit.
    float scaleFactor() const { return ScaleFor(screenSize(), referenceResolution, matchWidthOrHeight); }
    // The canvas's area in canvas units.
    Vec2 size() const;
    // The output size in pixels; the UI system tells every canvas each frame. Until then the
    // canvas assumes its reference resolution.
    Vec2 screenSize() const;
    void SetScreenSize(Vec2 pixels) { screen_ = pixels; }

    // A canvas below another canvas is an ordinary element of that one's tree.
    bool IsRoot() const;

    static float ScaleFor(Vec2 screen, Vec2 reference, float matchWidthOrHeight);

    static void Reflect(Type<Canvas>& t);

private:
    Vec2 screen_{};
};

// The root canvas an object is drawn on; null when it is on none.
Canvas* CanvasOf(const GameObject& object);

}  // namespace engine::ui
