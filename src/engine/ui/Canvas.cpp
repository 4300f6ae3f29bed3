/*
 * Works out how many pixels a canvas unit covers, the canvas size in those units, and which canvas
 * is the outermost one above an object.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

namespace engine::ui {

float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    // Blending the logarithms keeps a canvas matched half-way equally wrong in both directions.
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    // With twice the reference width and half its height, the logs 1 and -1 blend at 0.5 to 0,
    // giving scale 1; averaging 2 and 0.5 would give 1.25.
    return std::exp2(Lerp(logW, logH, Clamp01(match)));
}

Vec2 Canvas::screenSize() const {
    // Until a positive screen size is known, the reference resolution stands in.
    return (screen_.x > 0 && screen_.y > 0) ? screen_ : referenceResolution;
}

Vec2 Canvas::size() const {
    const float s = scaleFactor();
    const Vec2 px = screenSize();
    return {px.x / s, px.y / s};
}

bool Canvas::IsRoot() const {
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (o->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* CanvasOf(const GameObject& object) {
    Canvas* root = nullptr;
    // Keeps overwriting root on the way up, so the outermost canvas wins; null if there is none.
    for (const GameObject* o = &object; o; o = o->parent())
        if (Canvas* c = o->GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::Reflect(Type<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder);
}

SCHILDWACHT_COMPONENT(Canvas);

}  // namespace engine::ui
