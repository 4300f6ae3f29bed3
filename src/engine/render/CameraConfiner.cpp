/*
 * Clamps a view centre to a rectangle, one axis at a time.
 */
#include "engine/render/CameraConfiner.h"

#include <algorithm>

#include "engine/Reflection.h"

namespace engine {

SCHILDWACHT_COMPONENT(CameraConfiner);

namespace {
float ConfineAxis(float c, float half, float lo, float hi) {
    // This also keeps std::clamp's limits in order: bounds 0 to 6 with half 5 would give 5 and 1,
    // so the centre becomes 3 instead.
    if (hi - lo <= 2 * half) return (lo + hi) / 2;
    return std::clamp(c, lo + half, hi - half);
}
}  // namespace

Vec2 CameraConfiner::Confine(Vec2 centre, float size, float aspect) const {
    return {ConfineAxis(centre.x, size * aspect, boundsMin.x, boundsMax.x),
            ConfineAxis(centre.y, size, boundsMin.y, boundsMax.y)};
}

void CameraConfiner::Reflect(Type<CameraConfiner>& t) {
    t.field("boundsMin", &CameraConfiner::boundsMin).field("boundsMax", &CameraConfiner::boundsMax);
}

}  // namespace engine
