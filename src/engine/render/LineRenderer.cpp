#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/render/RenderSystem.h"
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
    if (color.a <= 0 || width <= 0) return;
    const Vec2 a = view.WorldToScreen(point0), b = view.WorldToScreen(point1);
    r.DrawLine(a, b, width * view.PixelsPerUnit(), color);
    if (glow > 0 && RenderSystem::LightsOn())
        r.AddGlowLine(a, b, std::max(glow * view.PixelsPerUnit(), 4.0f), {color.r, color.g, color.b, color.a * 0.5f});
}

void LineRenderer::Reflect(Type<LineRenderer>& t) {
    t.field("point0", &LineRenderer::point0)
        .field("point1", &LineRenderer::point1)
        .field("width", &LineRenderer::width)
        .field("glow", &LineRenderer::glow)
        .field("color", &LineRenderer::color)
        .field("sortingOrder", &LineRenderer::sortingOrder)
        .field("enabled", &LineRenderer::enabled);
    t.method("SetPosition", &LineRenderer::SetPosition);
}

}  // namespace engine
