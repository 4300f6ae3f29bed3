/*
 * Layout is computed on demand and nothing is cached: RectOf climbs the parents to the root
 * canvas, then resolves each RectTransform against its parent's rectangle on the way back down. A
 * changed anchor or size therefore shows in the next call, at a cost that grows with depth.
 */
#include "engine/ui/RectTransform.h"

#include "engine/ui/Canvas.h"

namespace engine::ui {

UIRect RectTransform::Resolve(const UIRect& parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 anchoredPosition,
                              Vec2 sizeDelta) {
    const Vec2 lo{parent.x + parent.width * aMin.x, parent.y + parent.height * aMin.y};
    const Vec2 hi{parent.x + parent.width * aMax.x, parent.y + parent.height * aMax.y};
    const Vec2 size = (hi - lo) + sizeDelta;
    // The pivot fraction also picks the point between the anchors. With a parent 800 wide at x 0,
    // both anchors at 0.5, width 100 and offset 10, the pivot lands at 410; the left edge is 360
    // for pivot 0.5 and 410 for pivot 0.
    const Vec2 pivotAt{lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x,
                       lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y};
    return {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
}

UIRect RectOf(const GameObject& o) {
    // A nested canvas fails this test and is laid out like any other element.
    if (const Canvas* c = o.GetComponent<Canvas>(); c && c->IsRoot()) {
        const Vec2 s = c->size();
        return {0, 0, s.x, s.y};
    }
    const UIRect parent = o.parent() ? RectOf(*o.parent()) : UIRect{};
    if (const RectTransform* rt = o.GetComponent<RectTransform>()) return rt->ResolveIn(parent);
    return parent;
}

UIRect RectTransform::rect() const { return RectOf(gameObject()); }

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const UIRect parent = gameObject().parent() ? RectOf(*gameObject().parent()) : UIRect{};
    // Inverts the size rule in Resolve: under a parent 800 wide with anchors 0 and 1, a width of
    // 700 needs a sizeDelta of -100. The result holds for the parent's present size; with
    // stretched anchors the element still follows later changes.
    if (axis == Axis::Horizontal) sizeDelta.x = size - parent.width * (anchorMax.x - anchorMin.x);
    else sizeDelta.y = size - parent.height * (anchorMax.y - anchorMin.y);
}

void RectTransform::Reflect(Type<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta)
        .method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors);
}

SCHILDWACHT_COMPONENT(RectTransform);

}  // namespace engine::ui
