#include "engine/render/SpriteRenderer.h"

#include <algorithm>

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SurfaceBake.h"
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

void SpriteRenderer::OnEnable() { wokeAt_ = Time::time; }

bool SpriteRenderer::OnScreen(const SpritePlacement& at, const CameraView& view, float pad) const {
    // Bounds of the image box or the shape, grown by pad shape units (halos, shadows).
    Rect b = image.empty() && shape.shape ? shape.shape->bounds : Rect{-0.5f, -0.5f, 1, 1};
    b = {b.x - pad, b.y - pad, b.w + 2 * pad, b.h + 2 * pad};
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Vec2 c : {Vec2{b.x, b.y}, Vec2{b.x + b.w, b.y}, Vec2{b.x, b.y + b.h}, Vec2{b.x + b.w, b.y + b.h}}) {
        const Vec2 q = at.Map(c);
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    return !(x1 < 0 || y1 < 0 || x0 > view.pixels.x || y0 > view.pixels.y);
}

void SpriteRenderer::Draw(Renderer& r, const CameraView& view) {
    if (color.a <= 0) return;
    const SpritePlacement at = Placement(view);
    const SpriteShape* sh = image.empty() ? shape.shape.get() : nullptr;
    float pad = sh && sh->outline ? sh->outline->width : 0.0f;
    if (sh && RenderSystem::LightsOn())
        for (const ShapeGlow& g : sh->glows)
            pad = std::max(pad, std::max(std::fabs(g.center.x), std::fabs(g.center.y)) + g.radius * 1.3f);
    if (!OnScreen(at, view, pad)) return;

    if (!image.empty()) {
        const Vec2 s = transform().lossyScale();
        const float ppu = view.PixelsPerUnit();
        const float w = std::fabs(size.x * s.x) * ppu, h = std::fabs(size.y * s.y) * ppu;
        const Rect dst{at.origin.x - w * 0.5f, at.origin.y - h * 0.5f, w, h};
        // World angles turn counter-clockwise with y up; on screen that is clockwise negated.
        r.DrawImageFlipped(image.path, dst, -transform().rotation(), color, flipX != (s.x < 0), flipY != (s.y < 0));
        return;
    }
    if (!sh) return;
    if (sh->surface) {
        const Vec2 s = transform().lossyScale();
        const Vec2 worldSize{std::fabs(size.x * s.x), std::fabs(size.y * s.y)};
        const ShapeSurface& su = *sh->surface;
        const std::string key = SurfaceKey(*sh, worldSize);
        const Vec2 corners[4] = {at.Map({-0.5f, 0.5f}), at.Map({0.5f, 0.5f}), at.Map({0.5f, -0.5f}), at.Map({-0.5f, -0.5f})};
        if (!r.DrawBaked(key, SurfacePixels(su, worldSize), [&](Renderer& b) { BakeSurface(b, su, worldSize, key); },
                         corners, color))
            DrawSpriteShape(r, *sh, at, color);
    } else {
        DrawSpriteShape(r, *sh, at, color);
    }
    if (!sh->glows.empty() && RenderSystem::LightsOn()) DrawGlows(r, at);
}

void SpriteRenderer::DrawGlows(Renderer& r, const SpritePlacement& at) const {
    const float scale = (at.axisX.Length() + at.axisY.Length()) * 0.5f;
    // A waking halo starts three times as bright and a third larger, and settles in 0.9 s.
    constexpr double kWakeSeconds = 0.9;
    const double age = Time::time - wokeAt_;
    const float wake = age >= 0 && age < kWakeSeconds ? static_cast<float>(1 - age / kWakeSeconds) : 0.0f;
    for (const ShapeGlow& g : shape.shape->glows) {
        Color c = g.color;
        float radius = g.radius * scale;
        if (g.wake && wake > 0) {
            c.a = std::min(1.0f, c.a * (1 + 2 * wake));
            radius *= 1 + 0.35f * wake;
        }
        c.a *= color.a;
        r.AddGlow(at.Map(g.center), radius, c);
    }
}

void SpriteRenderer::DrawShadow(Renderer& r, const CameraView& view) {
    if (color.a <= 0 || !image.empty() || !shape.shape) return;
    const SpriteShape& sh = *shape.shape;
    if (!sh.shadow && !(sh.surface && sh.surface->shadow > 0)) return;
    const SpritePlacement at = Placement(view);
    if (!OnScreen(at, view, 0.5f)) return;
    const float ppu = view.PixelsPerUnit();
    if (sh.shadow) {
        const Vec2 s = transform().lossyScale();
        const Vec2 centre = at.origin + Vec2{sh.shadow->offset.x, -sh.shadow->offset.y} * ppu;
        const Vec2 radii{sh.shadow->radii.x * std::fabs(size.x * s.x) * ppu, sh.shadow->radii.y * std::fabs(size.y * s.y) * ppu};
        r.AddShadowEllipse(centre, radii, {0, 0, 0, sh.shadow->alpha * color.a});
    }
    if (sh.surface && sh.surface->shadow > 0) {
        const float d = sh.surface->shadow * ppu;
        const Vec2 shift{d * 0.6f, d};
        const Vec2 corners[4] = {at.Map({-0.5f, 0.5f}) + shift, at.Map({0.5f, 0.5f}) + shift,
                                 at.Map({0.5f, -0.5f}) + shift, at.Map({-0.5f, -0.5f}) + shift};
        r.AddShadowQuad(corners, d * 2.5f, {0, 0, 0, 0.5f * color.a});
    }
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
