/*
 * Turns a pointer's horizontal position into a value between two limits and reports changes.
 * Press, move and release all pass through Follow to SetValue, which clamps, rounds and notifies.
 * pointer_ holds the id of the pointer in charge from press to release, and -1 in between.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"

namespace engine::ui {

void Slider::SetValue(float v) {
    // The limits may be given in reverse, so they are ordered before clamping.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // An unchanged value ends here, so a still finger raises no events.
    if (v == value) return;
    value = v;
    onValueChanged.Invoke(world(), "onValueChanged of Slider on '" + gameObject().Path() + "'", json(value));
}

float Slider::normalizedValue() const {
    // Equal limits would divide by zero below.
    if (maxValue == minValue) return 0;
    return Clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::Follow(const Pointer& p, const Placement& at) {
    if (at.screen.w <= 0) return;
    const float t = Clamp01((p.position.x - at.screen.x) / at.screen.w);
    SetValue(Lerp(minValue, maxValue, t));
}

void Slider::OnPointerDown(const Pointer& p, const Placement& at) {
    // A second finger is ignored until the first lifts.
    if (pointer_ >= 0) return;
    pointer_ = p.id;
    Follow(p, at);
}

void Slider::OnPointerMove(const Pointer& p, const Placement& at) {
    if (p.id == pointer_) Follow(p, at);
}

void Slider::OnPointerUp(const Pointer& p, const Placement& at) {
    if (p.id != pointer_) return;
    Follow(p, at);
    pointer_ = -1;
}

void Slider::Reflect(Type<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("backgroundColor", &Slider::backgroundColor)
        .field("fillColor", &Slider::fillColor)
        .field("handleColor", &Slider::handleColor)
        .method("SetValue", &Slider::SetValue);
}

SCHILDWACHT_COMPONENT(Slider);

}  // namespace engine::ui
