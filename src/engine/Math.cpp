/*
 * Advances a position and the caller's velocity by one spring step, with a polynomial quotient in
 * place of exp(-x).
 */
#include "engine/Math.h"

#include <algorithm>

namespace engine {

Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float dt, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    Vec2 change = current - target;
    const Vec2 originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limits the gap that drives the spring: with maxSpeed 10 and smoothTime 0.5, a gap of 8
    // counts as 5, and target moves to 5 from current. The default infinite maxSpeed never clamps.
    if (change.SqrLength() > maxChange * maxChange) change = change.Normalized() * maxChange;
    target = current - change;

    const Vec2 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * decay;
    Vec2 output = target + (change + temp) * decay;

    // Never overshoot: arriving past the target means arriving at it.
    if (Vec2::Dot(originalTarget - current, output - originalTarget) > 0) {
        output = originalTarget;
        velocity = (output - originalTarget) / dt;
    }
    return output;
}

}  // namespace engine
