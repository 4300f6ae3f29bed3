#pragma once
// Where a UI element sits inside its parent's rectangle. Canvas units, y up, origin at the
// canvas's lower-left corner (docs/ui.md). Anchors are fractions of the parent's rectangle;
// the pivot is a fraction of the element's own rectangle; anchoredPosition is the pivot's
// offset from the anchor point; sizeDelta is how much larger the element is than the area
// between its anchors.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace engine::ui {

// A rectangle in canvas units; (x, y) is its lower-left corner.
struct UIRect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool operator==(const UIRect&) const = default;
};

enum class Axis { Horizontal = 0, Vertical = 1 };

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100, 100};

    // The element's rectangle in canvas units (object scale not applied).
    UIRect rect() const;
    // Gives the element this size along one axis; anchors, pivot and position stay.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // The layout rule, for one element in a parent rectangle.
    static UIRect Resolve(const UIRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                          Vec2 sizeDelta);
    UIRect ResolveIn(const UIRect& parent) const {
        return Resolve(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    }

    static void Reflect(Type<RectTransform>& t);
};

// The rectangle an object's children lay out in: a root canvas's whole area, the object's own
// RectTransform, or, for a plain grouping object, its parent's rectangle. Zero outside a canvas.
UIRect RectOf(const GameObject& object);

}  // namespace engine::ui
