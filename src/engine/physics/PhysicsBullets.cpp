// Bullets against bullets, swept by the bridge instead of Box2D (see PhysicsWorld.h). Each
// step every bullet circle's straight path is boxed, each box goes into the grid cell of its
// lower corner (cells no smaller than the largest box), and only boxes of neighbouring cells
// are compared: the cost grows with the number of bullets, not with its square.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

bool PhysicsWorld::IsSweptCircle(const b2Fixture* f) const {
    const b2Body* b = f->GetBody();
    if (!b->IsBullet() || b->GetType() != b2_dynamicBody || f->IsSensor() || f->GetType() != b2Shape::e_circle)
        return false;
    const uint32_t i = OwnerIndexOf(f);
    return i > 0 && i < owners_.size() && owners_[i].collider && !owners_[i].multi;
}

void PhysicsWorld::NoteBullets() {
    swept_.clear();
    for (Rigidbody2D* rb : bodies_) {
        b2Body* body = rb->body();
        if (!body || !body->IsBullet() || !body->IsEnabled()) continue;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (!IsSweptCircle(f)) continue;
            const auto* circle = static_cast<const b2CircleShape*>(f->GetShape());
            const uint32_t i = OwnerIndexOf(f);
            SweptCircle s{};
            s.body = body;
            s.fixture = f;
            s.owner = {i, owners_[i].generation};
            s.from = body->GetWorldPoint(circle->m_p);
            s.radius = circle->m_radius;
            swept_.push_back(s);
        }
    }
}

bool PhysicsWorld::WasTouching(const TouchingPair& pair) const {
    const auto less = [](const TouchingPair& x, const TouchingPair& y) {
        return std::tie(x.a.index, x.a.generation, x.b.index, x.b.generation) <
               std::tie(y.a.index, y.a.generation, y.b.index, y.b.generation);
    };
    return std::binary_search(bulletsTouching_.begin(), bulletsTouching_.end(), pair, less);
}

void PhysicsWorld::MeetBullets() {
    bulletsTouchingNext_.clear();
    const size_t n = swept_.size();
    if (n >= 2) {
        float cell = 0;
        b2Vec2 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
        b2Vec2 hi(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
        for (SweptCircle& s : swept_) {
            s.to = s.body->GetWorldPoint(static_cast<const b2CircleShape*>(s.fixture->GetShape())->m_p);
            s.lo = b2Min(s.from, s.to) - b2Vec2(s.radius, s.radius);
            s.hi = b2Max(s.from, s.to) + b2Vec2(s.radius, s.radius);
            cell = std::max({cell, s.hi.x - s.lo.x, s.hi.y - s.lo.y});
            lo = b2Min(lo, s.lo);
            hi = b2Max(hi, s.lo);
        }
        // A sparse field gets coarser cells, so the grid never outgrows the bullets.
        const double limit = 4.0 * static_cast<double>(n) + 64;
        double w = 1, h = 1;
        cell = std::max(cell, 1e-3f);
        for (;;) {
            w = std::floor((static_cast<double>(hi.x) - lo.x) / cell) + 1;
            h = std::floor((static_cast<double>(hi.y) - lo.y) / cell) + 1;
            if (w * h <= limit) break;
            cell *= 2;
        }
        const auto width = static_cast<uint32_t>(w), height = static_cast<uint32_t>(h);
        const uint32_t cells = width * height;
        sweptCell_.resize(n);
        cellStart_.assign(cells + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            const auto cx = std::min(static_cast<uint32_t>((swept_[i].lo.x - lo.x) / cell), width - 1);
            const auto cy = std::min(static_cast<uint32_t>((swept_[i].lo.y - lo.y) / cell), height - 1);
            sweptCell_[i] = cx + cy * width;
            ++cellStart_[sweptCell_[i] + 1];
        }
        for (uint32_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
        // Cell c's items are cellItems_[cellStart_[c] .. cellStart_[c + 1]), in the bullets' order.
        cellCursor_.assign(cellStart_.begin(), cellStart_.end() - 1);
        cellItems_.resize(n);
        for (size_t i = 0; i < n; ++i) cellItems_[cellCursor_[sweptCell_[i]]++] = static_cast<uint32_t>(i);
        const auto begin = [&](uint32_t c) { return cellStart_[c]; };
        const auto end = [&](uint32_t c) { return cellStart_[c + 1]; };
        // Cell by cell through the sorted items, so empty cells cost nothing.
        const int around[4][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}};
        for (uint32_t k = 0; k < n; ++k) {
            const SweptCircle& a = swept_[cellItems_[k]];
            const uint32_t c = sweptCell_[cellItems_[k]];
            for (uint32_t m = k + 1; m < end(c); ++m) MeetPair(a, swept_[cellItems_[m]]);
            // Half of the neighbours: each pair of cells is visited from one side only.
            const int cx = static_cast<int>(c % width), cy = static_cast<int>(c / width);
            for (const auto& d : around) {
                const int nx = cx + d[0], ny = cy + d[1];
                if (ny < 0 || nx >= static_cast<int>(width) || ny >= static_cast<int>(height)) continue;
                const uint32_t o = static_cast<uint32_t>(nx) + static_cast<uint32_t>(ny) * width;
                for (uint32_t m = begin(o); m < end(o); ++m) MeetPair(a, swept_[cellItems_[m]]);
            }
        }
    }
    std::sort(bulletsTouchingNext_.begin(), bulletsTouchingNext_.end(), [](const TouchingPair& x, const TouchingPair& y) {
        return std::tie(x.a.index, x.a.generation, x.b.index, x.b.generation) <
               std::tie(y.a.index, y.a.generation, y.b.index, y.b.generation);
    });
    bulletsTouching_.swap(bulletsTouchingNext_);
}

void PhysicsWorld::MeetPair(const SweptCircle& x, const SweptCircle& y) {
    if (x.lo.x > y.hi.x || y.lo.x > x.hi.x || x.lo.y > y.hi.y || y.lo.y > x.hi.y) return;
    if (x.body == y.body) return;
    // The lower slot first, so a pair reads the same whichever cell found it.
    const SweptCircle& a = x.owner.index < y.owner.index ? x : y;
    const SweptCircle& b = x.owner.index < y.owner.index ? y : x;
    auto* fa = const_cast<b2Fixture*>(a.fixture);
    auto* fb = const_cast<b2Fixture*>(b.fixture);
    b2ContactFilter plain;
    if (!plain.ShouldCollide(fa, fb) || Ignores(owners_[a.owner.index].layer, owners_[b.owner.index].layer)) return;

    // b relative to a over the step: d(t) = d0 + t * m, t in [0, 1].
    const b2Vec2 d0 = b.from - a.from;
    const b2Vec2 m = (b.to - b.from) - (a.to - a.from);
    const float reach = a.radius + b.radius;
    const float reach2 = reach * reach;
    const b2Vec2 d1 = d0 + m;
    const bool touchingAtEnd = b2Dot(d1, d1) <= reach2;
    float t;  // the moment they first touch
    if (b2Dot(d0, d0) <= reach2) {
        t = 0;
    } else {
        const float mm = b2Dot(m, m);
        if (mm <= 0) return;
        // |d0 + t m| = reach: the first root of mm t^2 + 2 (d0.m) t + (d0.d0 - reach^2) = 0.
        const float dm = b2Dot(d0, m);
        const float disc = dm * dm - mm * (b2Dot(d0, d0) - reach2);
        if (dm >= 0 || disc < 0) return;  // moving apart, or passing wide
        t = (-dm - std::sqrt(disc)) / mm;
        if (t > 1) return;
    }
    const TouchingPair pair{a.owner, b.owner};
    if (touchingAtEnd) bulletsTouchingNext_.push_back(pair);
    if (WasTouching(pair)) return;
    Collider* ca = owners_[a.owner.index].collider;
    Collider* cb = owners_[b.owner.index].collider;
    if (rebuiltTouching_.erase(std::minmax<const Collider*>(ca, cb)) > 0) return;

    // Where Box2D would put a circle contact: halfway between the two surfaces.
    const b2Vec2 pa = a.from + t * (a.to - a.from);
    const b2Vec2 pb = b.from + t * (b.to - b.from);
    b2Vec2 normal = pb - pa;
    if (normal.Normalize() < b2_epsilon) normal.Set(1, 0);
    ContactEvent e;
    e.a = a.owner;
    e.b = b.owner;
    e.point = 0.5f * ((pa + a.radius * normal) + (pb - b.radius * normal));
    e.normal = normal;
    events_.push_back(e);
}

}  // namespace engine
