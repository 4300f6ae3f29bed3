/*
 * Drives scale and sprite alpha from one sine wave, computed each time from the values Start
 * captured, so errors do not build up over frames.
 */
#include "engine/render/Pulse.h"

#include <cmath>

#include "engine/Time.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

SCHILDWACHT_COMPONENT(Pulse);

void Pulse::Start() {
    scale_ = transform().localScale();
    if (auto* s = GetComponent<SpriteRenderer>()) alpha_ = s->color.a;
    phase_ = Time::time;
}

void Pulse::Update() {
    if (period <= 0) return;
    const double turns = (Time::time - phase_) / period;
    // Runs from 0 to 1 and starts at 0.5, where the scale is the authored one; an alpha of 1 with
    // alphaMin 0.25 starts at 0.625.
    const float w = 0.5f + 0.5f * static_cast<float>(std::sin(turns * 2 * 3.141592653589793));
    transform().SetLocalScale(scale_ * (1 + scaleAmplitude * (w - 0.5f) * 2));
    if (auto* s = GetComponent<SpriteRenderer>()) s->color.a = Lerp(alphaMin * alpha_, alpha_, w);
}

void Pulse::Reflect(Type<Pulse>& t) {
    t.field("period", &Pulse::period).field("scaleAmplitude", &Pulse::scaleAmplitude).field("alphaMin", &Pulse::alphaMin);
}

}  // namespace engine
