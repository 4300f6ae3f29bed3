// Queries of the physics world: ray and line casts, circle overlaps. All of them skip trigger
// colliders and colliders on layers outside the mask.
#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }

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

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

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

    // A cast that starts inside a collider meets it first, at its origin.
    PointQuery inside(*this, B2(from), mask);
    const float e = b2_linearSlop;
    b2AABB box;
    box.lowerBound = B2(from) - b2Vec2(e, e);
    box.upperBound = B2(from) + b2Vec2(e, e);
    b2_.QueryAABB(&inside, box);
    if (inside.found) {
        found = inside.found;
        hit.point = from;
        hit.normal = -(to - from).Normalized();
        hit.distance = 0;
        hit.fraction = 0;
    } else {
        ClosestRay ray(*this, mask);
        b2_.RayCast(&ray, B2(from), B2(to));
        if (!ray.found) return hit;
        found = ray.found;
        hit.point = {ray.point.x, ray.point.y};
        hit.normal = {ray.normal.x, ray.normal.y};
        hit.fraction = ray.fraction;
        hit.distance = ray.fraction * length;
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
    CircleOverlap query(*this, circle, static_cast<uint32_t>(layerMask));
    b2AABB box;
    box.lowerBound = B2(center) - b2Vec2(radius, radius);
    box.upperBound = B2(center) + b2Vec2(radius, radius);
    b2_.QueryAABB(&query, box);
    return query.found ? ColliderOf(query.found) : nullptr;
}

}  // namespace engine
