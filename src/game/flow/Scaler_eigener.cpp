/*
 * Sets the width from the element's current height, so a height of 1080 at an aspect of 16:9 gives
 * 1920. Without a RectTransform on the object it also does nothing.
 */
#include "game/flow/Scaler_eigener.h"

#include "engine/Reflection.h"
#include "engine/ui/CameraAspect.h"
#include "engine/ui/RectTransform.h"

namespace game {

void Scaler_eigener::ScaleCanvas() {
    auto* rt = GetComponent<engine::ui::RectTransform>();
    const std::optional<float> aspect = engine::ui::MainCameraAspect(world());
    if (!rt || !aspect) return;
    rt->SetSizeWithCurrentAnchors(engine::ui::Axis::Horizontal, rt->rect().height * *aspect);
}

void Scaler_eigener::Reflect(engine::Type<Scaler_eigener>&) {}

SCHILDWACHT_COMPONENT(Scaler_eigener);

}  // namespace game
