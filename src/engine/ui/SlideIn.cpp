#include "engine/ui/SlideIn.h"

#include <algorithm>

namespace engine::ui {

Vec2 SlideIn::offset() const {
    const float t = 1.0f - std::clamp(progress, 0.0f, 1.0f);
    const float left = t * t * t;  // ease out: quick at first, settling into place
    return {from.x * left, from.y * left};
}

SCHILDWACHT_COMPONENT(SlideIn);

}  // namespace engine::ui
