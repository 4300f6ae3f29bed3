#include "engine/render/ClearSight.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Reflection.h"

namespace engine {

SCHILDWACHT_COMPONENT(ClearSight);

namespace {

// Camera centres, as an open box, for which something at a point lies under an inset.
struct Box {
    float x0, x1, y0, y1;
    bool Holds(Vec2 c) const { return c.x > x0 && c.x < x1 && c.y > y0 && c.y < y1; }
};

}  // namespace

Vec2 ClearSight::Aim(Vec2 centre, Vec2 target, float halfHeight, const PlayView& view) const {
    if (points.empty() || view.insets.empty() || halfHeight <= 0) return centre;
    const Vec2 px = view.pixels;
    const float ppu = px.y / (2 * halfHeight);
    const float hx = px.x * 0.5f, hy = px.y * 0.5f;

    // Screen x = (w.x - c.x) * ppu + hx and screen y = hy - (w.y - c.y) * ppu, solved for c.
    // The target stays on screen, less its radius, and is itself kept clear of the insets.
    const float m = targetRadius * ppu;
    Box keep{target.x - (px.x - m - hx) / ppu, target.x - (m - hx) / ppu, target.y - (hy - m) / ppu,
             target.y - (hy - px.y + m) / ppu};
    if (keep.x0 >= keep.x1 || keep.y0 >= keep.y1) return centre;

    // Only what could come under an inset from inside `keep` matters.
    std::vector<Box> banned;
    auto ban = [&](Vec2 at, float radius) {
        const float r = radius * ppu;
        for (const Rect& in : view.insets) {
            const Box b{at.x - (in.x + in.w + r - hx) / ppu, at.x - (in.x - r - hx) / ppu,
                        at.y - (hy - in.y + r) / ppu, at.y - (hy - in.y - in.h - r) / ppu};
            if (b.x1 > keep.x0 && b.x0 < keep.x1 && b.y1 > keep.y0 && b.y0 < keep.y1) banned.push_back(b);
        }
    };
    for (const Point& p : points) ban(p.at, p.radius);
    const size_t threats = banned.size();
    ban(target, targetRadius);
    if (threats == 0) return centre;

    // The nearest allowed centre has each coordinate either the wanted one or on an edge.
    constexpr float kPast = 1e-3f;
    auto inKeep = [&](float v, float lo, float hi) { return v >= lo && v <= hi; };
    std::vector<float> xs{std::clamp(centre.x, keep.x0, keep.x1), keep.x0, keep.x1};
    std::vector<float> ys{std::clamp(centre.y, keep.y0, keep.y1), keep.y0, keep.y1};
    for (const Box& b : banned) {
        for (float x : {b.x0 - kPast, b.x1 + kPast})
            if (inKeep(x, keep.x0, keep.x1)) xs.push_back(x);
        for (float y : {b.y0 - kPast, b.y1 + kPast})
            if (inKeep(y, keep.y0, keep.y1)) ys.push_back(y);
    }
    Vec2 best = centre;
    int bestHits = std::numeric_limits<int>::max();
    float bestDist = std::numeric_limits<float>::infinity();
    for (float x : xs)
        for (float y : ys) {
            const Vec2 c{x, y};
            const float dist = (c.x - centre.x) * (c.x - centre.x) + (c.y - centre.y) * (c.y - centre.y);
            if (bestHits == 0 && dist >= bestDist) continue;
            int hits = 0;
            for (const Box& b : banned) hits += b.Holds(c) ? 1 : 0;
            if (hits < bestHits || (hits == bestHits && dist < bestDist)) {
                best = c;
                bestHits = hits;
                bestDist = dist;
            }
        }
    return best;
}

void ClearSight::Reflect(Type<ClearSight>& t) { t.field("targetRadius", &ClearSight::targetRadius); }

}  // namespace engine
