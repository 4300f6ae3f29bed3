/*
 * Places a sprite by turning its transform into a pixel origin and two pixel axes, then draws an
 * image or a vector shape with them. Draw and DrawSilhouette share Placement, so a shape's
 * silhouette lies exactly over the shape. An image takes precedence over a shape when both are
 * set.
 */
#include "engine/render/SpriteRenderer.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/platform/Log.h"

namespace engine {

SCHILDWACHT_COMPONENT(SpriteRenderer);

bool SpriteRenderer::SetShape(const std::string& name) {
    try {
        // Goes through reflection so a name is resolved as for any write to the field by name; a
        // ReflectError becomes a log line and false.
        WriteField(*this, "shape", name);
        return true;
    } catch (const ReflectError& e) {
        log::Error("SpriteRenderer on '" + gameObject().Path() + "': " + e.what());
        return false;
    }
}

SpritePlacement SpriteRenderer::Placement(const CameraView& view) const {
    const Transform& t = transform();
    const Vec2 s = t.lossyScale();
    const float rot = t.rotation();
    const Vec2 origin = t.position();
    // The axes are full side vectors in world space. A flip or a negative scale reverses one,
    // which mirrors the shape.
    const Vec2 ex = Rotate({size.x * s.x * (flipX ? -1.0f : 1.0f), 0}, rot);
    const Vec2 ey = Rotate({0, size.y * s.y * (flipY ? -1.0f : 1.0f)}, rot);
    SpritePlacement p;
    p.origin = view.WorldToScreen(origin);
    // Subtracting the mapped origin leaves a pure direction in pixels, y down. An unrotated 1 by 1
    // sprite at 72 pixels per unit gets (72, 0) and (0, -72).
    p.axisX = view.WorldToScreen(origin + ex) - p.origin;
    p.axisY = view.WorldToScreen(origin + ey) - p.origin;
    return p;
}

void SpriteRenderer::Draw(Renderer& r, const CameraView& view) {
    if (color.a <= 0) return;
    const SpritePlacement at = Placement(view);
    // Skip sprites wholly off the output (bounds of the image box or the shape).
    const Rect b = image.empty() && shape.shape ? shape.shape->bounds : Rect{-0.5f, -0.5f, 1, 1};
    // Starting from infinities lets the first corner set all four limits. The box around the
    // rotated corners may keep a sprite that is just out of sight, but does not drop a visible
    // one.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Vec2 c : {Vec2{b.x, b.y}, Vec2{b.x + b.w, b.y}, Vec2{b.x, b.y + b.h}, Vec2{b.x + b.w, b.y + b.h}}) {
        const Vec2 q = at.Map(c);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    if (x1 < 0 || y1 < 0 || x0 > view.pixels.x || y0 > view.pixels.y) return;

    if (!image.empty()) {
        const Vec2 s = transform().lossyScale();
        const float ppu = view.PixelsPerUnit();
        // Sizes are made positive here because mirroring travels separately, in the flip flags
        // below.
        const float w = std::fabs(size.x * s.x) * ppu, h = std::fabs(size.y * s.y) * ppu;
        const Rect dst{at.origin.x - w * 0.5f, at.origin.y - h * 0.5f, w, h};
        // World angles turn counter-clockwise with y up; on screen that is clockwise negated.
        r.DrawImageFlipped(image.path, dst, -transform().rotation(), color, flipX != (s.x < 0), flipY != (s.y < 0));
        return;
    }
    if (shape.shape) DrawSpriteShape(r, *shape.shape, at, color);
}

void SpriteRenderer::DrawSilhouette(Renderer& r, const CameraView& view, Color c) const {
    // The sprite's own alpha only decides whether there is a silhouette; its strength comes from
    // c.
    if (color.a <= 0 || c.a <= 0) return;
    const SpritePlacement at = Placement(view);
    // Without a shape to trace, a disc stands in, as wide as the shorter side: a 2 by 1 image at
    // 72 pixels per unit gets radius 36.
    if (!image.empty() || !shape.shape) {
        const Vec2 s = transform().lossyScale();
        const float ppu = view.PixelsPerUnit();
        const float rad = 0.5f * std::min(std::fabs(size.x * s.x), std::fabs(size.y * s.y)) * ppu;
        r.FillCircle(at.origin, rad, c);
        return;
    }
    DrawSpriteShape(r, *shape.shape, at, c, true);
}

void SpriteRenderer::Reflect(Type<SpriteRenderer>& t) {
    t.field("shape", &SpriteRenderer::shape)
        .field("image", &SpriteRenderer::image)
        .field("color", &SpriteRenderer::color)
        .field("size", &SpriteRenderer::size)
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .field("sortingOrder", &SpriteRenderer::sortingOrder)
        .field("enabled", &SpriteRenderer::enabled);
    t.method("SetShape", &SpriteRenderer::SetShape);
}

}  // namespace engine
