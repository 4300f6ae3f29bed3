#include "engine/ui/Mirror.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::ui {
namespace {

void MirrorElement(GameObject& o) {
    if (RectTransform* rt = o.GetComponent<RectTransform>()) {
        const float minX = rt->anchorMin.x;
        rt->anchorMin.x = 1 - rt->anchorMax.x;
        rt->anchorMax.x = 1 - minX;
        rt->pivot.x = 1 - rt->pivot.x;
        rt->anchoredPosition.x = -rt->anchoredPosition.x;
    }
    if (Text* t = o.GetComponent<Text>()) {
        // Anchors run row by row: upper left, centre, right; middle ...; lower ...
        const int a = static_cast<int>(t->alignment);
        const int row = a / 3, col = a % 3;
        t->alignment = static_cast<TextAnchor>(row * 3 + (2 - col));
    }
    for (GameObject* c : o.children()) MirrorElement(*c);
}

}  // namespace

void MirrorHorizontally(GameObject& root) {
    for (GameObject* c : root.children()) MirrorElement(*c);
}

}  // namespace engine::ui
