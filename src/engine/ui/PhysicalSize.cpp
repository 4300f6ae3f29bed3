#include "engine/ui/PhysicalSize.h"

#include <algorithm>
#include <optional>

#include "engine/platform/PixelDensity.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

SCHILDWACHT_COMPONENT(PhysicalSize);

float PhysicalSize::Factor(float mm, float authored, std::optional<float> ppi, float canvasScale) {
    if (!ppi || mm <= 0 || authored <= 0 || canvasScale <= 0) return 1;
    const float pixels = mm / 25.4f * *ppi;
    return pixels / canvasScale / authored;
}

void PhysicalSize::Start() {
    if (const RectTransform* rt = GetComponent<RectTransform>()) authored_ = std::max(rt->sizeDelta.x, rt->sizeDelta.y);
    Apply();
}

// Every frame: the window may change size or move to another display.
void PhysicalSize::Update() { Apply(); }

void PhysicalSize::Apply() {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt || authored_ <= 0) return;
    const Canvas* c = CanvasOf(gameObject());
    const float f = Factor(millimetres, authored_, platform::OutputPixelsPerInch(), c ? c->scaleFactor() : 0);
    if (f == applied_) return;
    const float step = f / applied_;
    rt->sizeDelta = rt->sizeDelta * step;
    rt->anchoredPosition = rt->anchoredPosition * step;
    applied_ = f;
}

}  // namespace engine::ui
