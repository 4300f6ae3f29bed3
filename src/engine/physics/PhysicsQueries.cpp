// Queries of the physics world: ray and line casts, circle overlaps. All of them skip trigger
// colliders and colliders on layers outside the mask.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

bool Queryable(const PhysicsWorld& p, const b2Fixture* f, uint32_t mask) {
    if (f->IsSensor()) return false;
    const int layer = p.LayerOf(f);
    return layer >= 0 && ((mask >> layer) & 1u);
}

// The first fixture whose shape contains a point.
class PointQuery : public b2QueryCallback {
public:
    PointQuery(const PhysicsWorld& p, b2Vec2 point, uint32_t mask) : p_(p), point_(point), mask_(mask) {}
    bool ReportFixture(b2Fixture* f) override {
        if (!Queryable(p_, f, mask_) || !f->TestPoint(point_)) return true;
        found = f;
        return false;
    }
    b2Fixture* found = nullptr;

private:
    const PhysicsWorld& p_;
    b2Vec2 point_;
    uint32_t mask_;
};

// Box2D reports fixtures along the ray in no particular order; returning the fraction clips
// the ray, so each later report is nearer, and the last one kept is the closest.
class ClosestRay : public b2RayCastCallback {
public:
    ClosestRay(const PhysicsWorld& p, uint32_t mask) : p_(p), mask_(mask) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        if (!Queryable(p_, f, mask_)) return -1;  // skip, keep the ray as it is
        if (!found || fraction < this->fraction) {
            found = f;
            this->point = point;
            this->normal = normal;
            this->fraction = fraction;
        }
        return fraction;
    }
    b2Fixture* found = nullptr;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;

private:
    const PhysicsWorld& p_;
    uint32_t mask_;
};

class CircleOverlap : public b2QueryCallback {
public:
    CircleOverlap(const PhysicsWorld& p, const b2CircleShape& circle, uint32_t mask)
        : p_(p), circle_(circle), mask_(mask) {}
    bool ReportFixture(b2Fixture* f) override {
        if (!Queryable(p_, f, mask_)) return true;
        const b2Shape* shape = f->GetShape();
        const b2Transform& xf = f->GetBody()->GetTransform();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            if (b2TestOverlap(&circle_, 0, shape, child, identity_, xf)) {
                found = f;
                return false;
            }
        }
        return true;
    }
    b2Fixture* found = nullptr;

private:
    const PhysicsWorld& p_;
    const b2CircleShape& circle_;
    b2Transform identity_ = [] {
        b2Transform t;
        t.SetIdentity();
        return t;
    }();
    uint32_t mask_;
};

// Up to these many colliders on a query's layers, testing each of them costs less than walking
// the broad-phase tree, which holds every body of the scene (bullets, bugs, pickups).
constexpr size_t kFewCastOwners = 64;
constexpr size_t kFewOverlapOwners = 16;

}  // namespace

size_t PhysicsWorld::OwnersOnLayers(uint32_t mask) const {
    size_t n = 0;
    for (uint32_t m = mask; m; m &= m - 1) n += layerOwners_[static_cast<size_t>(std::countr_zero(m))].size();
    return n;
}

// The box the tree keeps for a fixture's child: the fixture's own box is the first member of
// its broad-phase proxy, which names the tree node. Testing against it (not the tighter box of
// the shape) passes the very fixtures the tree's walk would pass, rounding included.
const b2AABB& PhysicsWorld::TreeBox(const b2Fixture* f, int32 child) const {
    static_assert(std::is_standard_layout_v<b2FixtureProxy> && offsetof(b2FixtureProxy, aabb) == 0);
    const auto* proxy = reinterpret_cast<const b2FixtureProxy*>(&f->GetAABB(child));
    return b2_.GetContactManager().m_broadPhase.GetFatAABB(proxy->proxyId);
}

// The tree reports fixtures in its own order and the closest hit wins, the first reported among
// equals: where two colliders would tie, the order decides, so the tree answers those.
// A fixture is in the tree while its body is enabled.
bool PhysicsWorld::CastFew(b2Vec2 from, b2Vec2 to, uint32_t mask, b2Fixture*& found, bool& inside, b2Vec2& point,
                           b2Vec2& normal, float& fraction) const {
    if (OwnersOnLayers(mask) > kFewCastOwners) return false;
    const float e = b2_linearSlop;
    b2AABB start;  // the box the tree is asked about for a start inside
    start.lowerBound = from - b2Vec2(e, e);
    start.upperBound = from + b2Vec2(e, e);
    b2AABB segment;  // as the tree's ray walk builds it
    const b2Vec2 end = from + 1.0f * (to - from);
    segment.lowerBound = b2Min(from, end);
    segment.upperBound = b2Max(from, end);
    b2RayCastInput input;
    input.p1 = from;
    input.p2 = to;
    input.maxFraction = 1;
    b2Fixture* container = nullptr;
    b2Fixture* best = nullptr;
    bool tie = false;
    for (uint32_t m = mask; m; m &= m - 1) {
        for (const uint32_t index : layerOwners_[static_cast<size_t>(std::countr_zero(m))]) {
            for (b2Fixture* f : owners_[index].collider->fixtures_) {
                if (f->IsSensor() || !f->GetBody()->IsEnabled()) continue;
                const int32 children = f->GetShape()->GetChildCount();
                bool holds = false;
                for (int32 child = 0; child < children && !holds; ++child)
                    holds = b2TestOverlap(TreeBox(f, child), start) && f->TestPoint(from);
                if (holds) {
                    if (container && OwnerIndexOf(container) != index) return false;  // two colliders hold it
                    container = f;
                }
                if (container) continue;  // no ray needed any more
                for (int32 child = 0; child < children; ++child) {
                    if (!b2TestOverlap(TreeBox(f, child), segment)) continue;
                    b2RayCastOutput out;
                    if (!f->RayCast(&out, input, child)) continue;
                    if (!best || out.fraction < fraction) {
                        best = f;
                        fraction = out.fraction;
                        normal = out.normal;
                        tie = false;
                    } else if (out.fraction == fraction && (OwnerIndexOf(best) != index || !(out.normal == normal))) {
                        tie = true;
                    }
                }
            }
        }
    }
    if (container) {
        found = container;
        inside = true;
        return true;
    }
    if (tie) return false;
    found = best;
    inside = false;
    if (best) point = (1.0f - fraction) * from + fraction * to;  // as Box2D reports it
    return true;
}

bool PhysicsWorld::OverlapFew(const b2CircleShape& circle, uint32_t mask, Collider*& found) const {
    if (OwnersOnLayers(mask) > kFewOverlapOwners) return false;
    b2AABB box;
    box.lowerBound = circle.m_p - b2Vec2(circle.m_radius, circle.m_radius);
    box.upperBound = circle.m_p + b2Vec2(circle.m_radius, circle.m_radius);
    b2Transform identity;
    identity.SetIdentity();
    uint32_t hit = 0;
    for (uint32_t m = mask; m; m &= m - 1) {
        for (const uint32_t index : layerOwners_[static_cast<size_t>(std::countr_zero(m))]) {
            for (b2Fixture* f : owners_[index].collider->fixtures_) {
                if (f->IsSensor() || !f->GetBody()->IsEnabled()) continue;
                const b2Shape* shape = f->GetShape();
                bool overlaps = false;
                for (int32 child = 0; child < shape->GetChildCount() && !overlaps; ++child)
                    overlaps = b2TestOverlap(TreeBox(f, child), box) &&
                               b2TestOverlap(&circle, 0, shape, child, identity, f->GetBody()->GetTransform());
                if (!overlaps) continue;
                if (hit) return false;  // two colliders: the tree's order picks one
                hit = index;
                break;
            }
        }
    }
    found = hit ? owners_[hit].collider : nullptr;
    return true;
}

RaycastHit PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
    const Vec2 dir = direction.Normalized();
    if (!(distance > 0) || dir == Vec2{} || !Finite(origin)) return {};
    distance = std::min(distance, kMaxCastDistance);
    return Cast(origin, origin + dir * distance, distance, layerMask);
}

RaycastHit PhysicsWorld::Linecast(Vec2 start, Vec2 end, int layerMask) {
    const float length = Vec2::Distance(start, end);
    if (!(length > 1e-6f) || !Finite(start) || !Finite(end)) return {};
    return Cast(start, end, std::min(length, kMaxCastDistance), layerMask);
}

RaycastHit PhysicsWorld::Cast(Vec2 from, Vec2 to, float length, int layerMask) {
    ResolveDirty();
    const auto mask = static_cast<uint32_t>(layerMask);
    RaycastHit hit;
    b2Fixture* found = nullptr;
    bool startsInside = false;
    b2Vec2 point{0, 0}, normal{0, 0};
    float fraction = 1;
    if (!CastFew(B2(from), B2(to), mask, found, startsInside, point, normal, fraction)) {
        // A cast that starts inside a collider meets it first, at its origin.
        PointQuery inside(*this, B2(from), mask);
        const float e = b2_linearSlop;
        b2AABB box;
        box.lowerBound = B2(from) - b2Vec2(e, e);
        box.upperBound = B2(from) + b2Vec2(e, e);
        b2_.QueryAABB(&inside, box);
        if (inside.found) {
            found = inside.found;
            startsInside = true;
        } else {
            ClosestRay ray(*this, mask);
            b2_.RayCast(&ray, B2(from), B2(to));
            found = ray.found;
            point = ray.point;
            normal = ray.normal;
            fraction = ray.fraction;
        }
    }
    if (!found) return hit;
    if (startsInside) {
        hit.point = from;
        hit.normal = -(to - from).Normalized();
        hit.distance = 0;
        hit.fraction = 0;
    } else {
        hit.point = {point.x, point.y};
        hit.normal = {normal.x, normal.y};
        hit.fraction = fraction;
        hit.distance = fraction * length;
    }
    hit.hit = true;
    hit.collider = ColliderOf(found);
    hit.gameObject = hit.collider ? &hit.collider->gameObject() : nullptr;
    hit.layer = LayerOf(found);
    return hit;
}

Collider* PhysicsWorld::OverlapCircle(Vec2 center, float radius, int layerMask) {
    if (!(radius >= 0) || !std::isfinite(radius) || !Finite(center)) return nullptr;
    ResolveDirty();
    b2CircleShape circle;
    circle.m_p = B2(center);
    circle.m_radius = radius;
    Collider* few = nullptr;
    if (OverlapFew(circle, static_cast<uint32_t>(layerMask), few)) return few;
    CircleOverlap query(*this, circle, static_cast<uint32_t>(layerMask));
    b2AABB box;
    box.lowerBound = B2(center) - b2Vec2(radius, radius);
    box.upperBound = B2(center) + b2Vec2(radius, radius);
    b2_.QueryAABB(&query, box);
    return query.found ? ColliderOf(query.found) : nullptr;
}

}  // namespace engine
