/*
 * Projects a world-space segment to output pixels and hands it to the renderer as one thick line.
 */
#include "engine/render/LineRenderer.h"

#include "engine/Reflection.h"
#include "engine/platform/Log.h"

namespace engine {

SCHILDWACHT_COMPONENT(LineRenderer);

void LineRenderer::SetPosition(int index, Vec2 position) {
    if (index == 0) {
        point0 = position;
    } else if (index == 1) {
        point1 = position;
    } else {
        log::Error("LineRenderer on '" + gameObject().Path() + "': SetPosition index " + std::to_string(index) +
                   " is not 0 or 1");
    }
}

void LineRenderer::Draw(Renderer& r, const CameraView& view) {
    // Invisible lines leave before any projection or renderer call.
    if (color.a <= 0 || width <= 0) return;
    // The width scales with the view just as the end points do: 0.1 units on a 720 pixel high
    // output with half-height 5 is 0.1 * 72 = 7.2 pixels.
    r.DrawLine(view.WorldToScreen(point0), view.WorldToScreen(point1), width * view.PixelsPerUnit(), color);
}

void LineRenderer::Reflect(Type<LineRenderer>& t) {
    t.field("point0", &LineRenderer::point0)
        .field("point1", &LineRenderer::point1)
        .field("width", &LineRenderer::width)
        .field("color", &LineRenderer::color)
        .field("sortingOrder", &LineRenderer::sortingOrder)
        .field("enabled", &LineRenderer::enabled);
    t.method("SetPosition", &LineRenderer::SetPosition);
}

}  // namespace engine
