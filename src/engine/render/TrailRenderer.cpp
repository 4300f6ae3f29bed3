/*
 * Records where an object has been and draws the path as a chain of tapering quads. Update ages
 * the points, drops expired ones from the front and appends new ones at the back, which keeps the
 * queue ordered by age. Draw works on a copy, so the end point it adds at the object is never
 * recorded.
 */
#include "engine/render/TrailRenderer.h"

#include "engine/Reflection.h"
#include "engine/Time.h"

namespace engine {

SCHILDWACHT_COMPONENT(TrailRenderer);

void TrailRenderer::Update() {
    const float dt = Time::deltaTime;
    // Ageing comes before recording, so a new point starts at age 0, and before the emitting
    // check, so a stopped trail still fades.
    for (Point& p : points_) p.age += dt;
    while (!points_.empty() && points_.front().age >= time) points_.pop_front();
    if (!emitting) return;
    const Vec2 here = transform().position();
    if (points_.empty() || Vec2::Distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, 0});
}

void TrailRenderer::Draw(Renderer& r, const CameraView& view) {
    // Leaving when time is zero also protects the division by time in life below.
    if (time <= 0 || width <= 0 || color.a <= 0) return;
    std::vector<Point> pts(points_.begin(), points_.end());
    // While emitting the trail reaches the object itself, between recorded points too.
    if (emitting) {
        const Vec2 here = transform().position();
        if (pts.empty() || Vec2::Distance(pts.back().position, here) > 1e-4f) pts.push_back({here, 0});
    }
    if (pts.size() < 2) return;
    const float ppu = view.PixelsPerUnit();
    auto life = [this](float age) { return Clamp01(1 - age / time); };
    std::vector<Vec2> quad(4);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const Vec2 a = view.WorldToScreen(pts[i].position), b = view.WorldToScreen(pts[i + 1].position);
        const Vec2 d = (b - a).Normalized();
        // Two ends at the same screen position give no direction to lay the width across.
        if (d.SqrLength() == 0) continue;
        const Vec2 n{-d.y, d.x};
        const float la = life(pts[i].age), lb = life(pts[i + 1].age);
        // Half-widths in pixels, since each corner is offset to one side: width 0.3 at 100 pixels
        // per unit and half its life left gives 7.5.
        const float wa = width * ppu * la * 0.5f, wb = width * ppu * lb * 0.5f;
        Color c = color;
        c.a *= (la + lb) * 0.5f;
        if (c.a <= 0.003f) continue;
        quad[0] = a + n * wa;
        quad[1] = b + n * wb;
        quad[2] = b - n * wb;
        quad[3] = a - n * wa;
        r.FillPolygon(quad, c);
    }
}

void TrailRenderer::Reflect(Type<TrailRenderer>& t) {
    t.field("emitting", &TrailRenderer::emitting)
        .field("time", &TrailRenderer::time)
        .field("width", &TrailRenderer::width)
        .field("color", &TrailRenderer::color)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("sortingOrder", &TrailRenderer::sortingOrder)
        .field("enabled", &TrailRenderer::enabled);
    t.method("Clear", &TrailRenderer::Clear);
}

}  // namespace engine
