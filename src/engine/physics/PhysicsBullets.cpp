// Bullets the bridge moves itself, and bullets against bullets (see PhysicsWorld.h).
//
// A flying bullet asks Box2D's tree only about the box round its own motion; the tree holds no
// bullets, so each such question costs about the same however many bullets fly.
//
// Bullet pairs: each step every bullet circle's straight path is boxed, each box goes into the
// grid cell of its lower corner (cells no smaller than the largest box), and only boxes of
// neighbouring cells are compared: the cost grows with the number of bullets, not with its
// square.
#include <algorithm>
#include <cmath>
#include <tuple>

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>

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

bool PhysicsWorld::FliesOutside(const Rigidbody2D& rb) const {
    const b2Body* body = rb.body();
    if (!body || !rb.bullet || rb.bodyType != BodyType::Dynamic) return false;
    const b2Fixture* f = body->GetFixtureList();
    if (!f) return true;
    if (f->GetNext() || !IsSweptCircle(f)) return false;
    // Nearness is judged before each step only; in between, a bullet stays where it is (a body
    // leaving Box2D and coming back would begin its touches again).
    if (!targetsReady_) return !rb.applied_.simulated || rb.applied_.flies;
    return !NearDynamicBody(*f, body->GetLinearVelocity());
}

// The dynamic bodies' solid fixtures, by the left edge of their boxes in Box2D's tree: noted
// once a step, when the first bullet asks.
void PhysicsWorld::NoteTargets() const {
    targetsNoted_ = true;
    targets_.clear();
    targetsWidth_ = 0;
    for (Rigidbody2D* rb : bodies_) {
        b2Body* body = rb->body();
        if (!body || !body->IsEnabled() || body->GetType() != b2_dynamicBody) continue;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            if (f->IsSensor()) continue;
            for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child) {
                const b2AABB& box = TreeBox(f, child);
                targets_.push_back({box, f});
                targetsWidth_ = std::max(targetsWidth_, box.upperBound.x - box.lowerBound.x);
            }
        }
    }
    std::sort(targets_.begin(), targets_.end(),
              [](const Target& x, const Target& y) { return x.box.lowerBound.x < y.box.lowerBound.x; });
}

// Near a dynamic body it could strike, a bullet is Box2D's for the step: Box2D's own contact
// pushes the body, time of impact and friction included, just as the body would be pushed by
// any bullet. Near: within reach of the bullet's motion over a long step and of the body's.
bool PhysicsWorld::NearDynamicBody(const b2Fixture& bullet, b2Vec2 velocity) const {
    if (!targetsNoted_) NoteTargets();
    if (targets_.empty()) return false;
    constexpr float kLongStep = 0.05f;  // seconds
    constexpr float kBodyReach = 1.0f;  // how far a body may move in such a step
    const b2Vec2 at = bullet.GetBody()->GetWorldPoint(static_cast<const b2CircleShape*>(bullet.GetShape())->m_p);
    const float r = bullet.GetShape()->m_radius + velocity.Length() * kLongStep + kBodyReach;
    b2AABB box;
    box.lowerBound = at - b2Vec2(r, r);
    box.upperBound = at + b2Vec2(r, r);
    auto it = std::lower_bound(targets_.begin(), targets_.end(), box.lowerBound.x - targetsWidth_,
                               [](const Target& t, float x) { return t.box.lowerBound.x < x; });
    auto* self = const_cast<b2Fixture*>(&bullet);
    for (; it != targets_.end() && it->box.lowerBound.x <= box.upperBound.x; ++it)
        if (b2TestOverlap(it->box, box) && const_cast<Filter&>(filter_).ShouldCollide(self, it->fixture)) return true;
    return false;
}

namespace {

bool Less(const auto& x, const auto& y) {
    return std::tie(x.a.index, x.a.generation, x.b.index, x.b.generation) <
           std::tie(y.a.index, y.a.generation, y.b.index, y.b.generation);
}

b2Transform TransformAt(const b2Sweep& sweep, float t) {
    b2Transform xf;
    sweep.GetTransform(&xf, t);
    return xf;
}

}  // namespace

b2Sweep PhysicsWorld::SweepOf(b2Body* body) const {
    b2Sweep s{};
    s.localCenter = body->GetLocalCenter();
    s.c = body->GetWorldCenter();
    s.a = body->GetAngle();
    s.c0 = s.c;
    s.a0 = s.a;
    s.alpha0 = 0;
    // Only the bridge's bodies carry user data: the Rigidbody2D that knows where it started.
    if (body->GetType() != b2_staticBody && body->GetUserData().pointer != 0) {
        const auto* rb = reinterpret_cast<const Rigidbody2D*>(body->GetUserData().pointer);
        s.c0 = {rb->stepFromCenter_.x, rb->stepFromCenter_.y};
        s.a0 = rb->stepFromAngle_;
    }
    return s;
}

void PhysicsWorld::HearTouch(OwnerRef a, OwnerRef b, bool trigger, b2Vec2 point, b2Vec2 normal) {
    // The lower slot first, as for bullet pairs.
    if (b.index < a.index) {
        std::swap(a, b);
        normal = -normal;
    }
    const TouchingPair pair{a, b};
    bulletsTouchingNext_.push_back(pair);
    if (WasTouching(pair)) return;
    if (rebuiltTouching_.erase(std::minmax<const Collider*>(owners_[a.index].collider, owners_[b.index].collider)) > 0)
        return;
    ContactEvent e;
    e.a = a;
    e.b = b;
    e.trigger = trigger;
    if (!trigger) {
        e.point = point;
        e.normal = normal;
    }
    events_.push_back(e);
}

void PhysicsWorld::FlyBullets(float dt) {
    for (Rigidbody2D* rb : bodies_)
        if (rb->applied_.flies) Fly(*rb, dt);
}

void PhysicsWorld::Fly(Rigidbody2D& rb, float dt) {
    b2Body* body = rb.body_;
    // Box2D's own integration of a body with nothing in contact, step for step.
    const float m = body->GetMass();
    const float invMass = m > 0 ? 1.0f / m : 0;
    const b2Vec2 force(rb.force_.x, rb.force_.y);
    rb.force_ = {};
    b2Vec2 v = body->GetLinearVelocity();
    float w = body->GetAngularVelocity();
    v += dt * invMass * force;
    v *= 1.0f / (1.0f + dt * body->GetLinearDamping());
    w *= 1.0f / (1.0f + dt * body->GetAngularDamping());
    const b2Vec2 translation = dt * v;
    if (b2Dot(translation, translation) > b2_maxTranslationSquared) v *= b2_maxTranslation / translation.Length();
    const float rotation = dt * w;
    if (rotation * rotation > b2_maxRotationSquared) w *= b2_maxRotation / b2Abs(rotation);

    b2Sweep sweep{};
    sweep.localCenter = body->GetLocalCenter();
    sweep.c0 = body->GetWorldCenter();
    sweep.a0 = body->GetAngle();
    sweep.c = sweep.c0 + dt * v;
    sweep.a = sweep.a0 + dt * w;
    sweep.alpha0 = 0;
    float stop = 1;  // how far along its motion the bullet gets

    b2Fixture* self = body->GetFixtureList();
    if (self) {
        const auto* circle = static_cast<const b2CircleShape*>(self->GetShape());
        const uint32_t selfIndex = OwnerIndexOf(self);
        const OwnerRef selfRef{selfIndex, owners_[selfIndex].generation};
        b2DistanceProxy proxy;
        proxy.Set(circle, 0);
        const b2Transform xf0 = TransformAt(sweep, 0), xf1 = TransformAt(sweep, 1);
        const b2Vec2 p0 = b2Mul(xf0, circle->m_p), p1 = b2Mul(xf1, circle->m_p);
        const b2Vec2 r(circle->m_radius, circle->m_radius);
        b2AABB box;
        box.lowerBound = b2Min(p0, p1) - r;
        box.upperBound = b2Max(p0, p1) + r;

        struct Gather {
            const b2BroadPhase& tree;
            std::vector<Candidate>& out;
            bool QueryCallback(int32 id) {
                const auto* fp = static_cast<const b2FixtureProxy*>(tree.GetUserData(id));
                out.push_back({fp->fixture, fp->childIndex});
                return true;
            }
        };
        const b2BroadPhase& tree = b2_.GetContactManager().m_broadPhase;
        candidates_.clear();
        Gather gather{tree, candidates_};
        tree.Query(&gather, box);

        // Box2D's timing: a touch that stands at the start of the step (the poses after the
        // last one, teleports included) is heard now, as Box2D's contact update would hear it;
        // one on the way is heard when the sweep reaches it.
        const b2Transform start = TransformAt(sweep, 0);
        const auto distance = [&](const b2DistanceProxy& other, const b2Transform& xfA, const b2Transform& xfB) {
            b2DistanceInput din;
            din.proxyA = proxy;
            din.proxyB = other;
            din.transformA = xfA;
            din.transformB = xfB;
            din.useRadii = false;
            b2SimplexCache cache{};
            b2DistanceOutput d;
            b2Distance(&d, &cache, &din);
            return d;
        };
        struct Hit {
            b2Fixture* fixture;
            int32 child;
            float t;
            bool holds;  // stops the bullet; a touch at the start it moves out of does not
        };
        constexpr int kMaxHits = 8;
        Hit hits[kMaxHits];
        int hitCount = 0;
        float first = 2;  // the earliest hit that holds
        const auto keep = [&](const Hit& h) {
            if (h.holds && h.t < first) {
                first = h.t;
                // Later holding hits are no longer reached; touches at the start stay.
                int kept = 0;
                for (int i = 0; i < hitCount; ++i)
                    if (!hits[i].holds) hits[kept++] = hits[i];
                hitCount = kept;
            }
            if (h.holds && h.t > first) return;
            if (hitCount < kMaxHits) hits[hitCount++] = h;
        };
        for (const Candidate& c : candidates_) {
            b2Fixture* other = c.fixture;
            if (other->IsSensor() || !filter_.ShouldCollide(self, other)) continue;
            b2TOIInput in;
            in.proxyA = proxy;
            in.proxyB.Set(other->GetShape(), c.child);
            in.sweepA = sweep;
            in.sweepB = SweepOf(other->GetBody());
            in.tMax = 1;
            b2TOIOutput out;
            b2TimeOfImpact(&out, &in);
            const b2Transform otherStart = TransformAt(in.sweepB, 0);
            float t;
            if (out.state == b2TOIOutput::e_separated) {
                // The sweep keeps a little short of touching: a graze overlapping at the start
                // is a touch, as Box2D's contact update finds it.
                if (!b2TestOverlap(circle, 0, other->GetShape(), c.child, start, otherStart)) continue;
                t = 0;
            } else {
                t = out.state == b2TOIOutput::e_overlapped ? 0 : out.t;
            }
            bool holds = true;
            if (t <= 0) {
                const float d0 = distance(in.proxyB, start, otherStart).distance;
                const float d1 = distance(in.proxyB, TransformAt(sweep, 1), TransformAt(in.sweepB, 1)).distance;
                holds = d1 < d0;
            }
            keep({other, c.child, t, holds});
        }
        if (first <= 1) stop = first;
        heardThisStep_.clear();
        b2Vec2 into(0, 0);  // the way the bullet pressed into what stopped it
        for (int i = 0; i < hitCount; ++i) {
            const Hit& h = hits[i];
            // One event per collider, however many of its fixtures or children it meets.
            const uint32_t o = OwnerIndexOf(h.fixture);
            if (std::find(heardThisStep_.begin(), heardThisStep_.end(), o) != heardThisStep_.end()) continue;
            heardThisStep_.push_back(o);
            const b2Sweep other = SweepOf(h.fixture->GetBody());
            b2DistanceProxy otherProxy;
            otherProxy.Set(h.fixture->GetShape(), h.child);
            const float when = h.holds ? stop : 0;
            const b2DistanceOutput d = distance(otherProxy, TransformAt(sweep, when), TransformAt(other, when));
            b2Vec2 normal = d.pointB - d.pointA;  // from the bullet towards the other
            if (normal.Normalize() < b2_epsilon) {
                normal = sweep.c - sweep.c0;
                if (normal.Normalize() < b2_epsilon) normal.Set(1, 0);
            }
            const float otherRadius = h.fixture->GetShape()->m_radius;
            const b2Vec2 point = 0.5f * ((d.pointA + circle->m_radius * normal) + (d.pointB - otherRadius * normal));
            if (h.holds) into = normal;
            HearTouch(selfRef, {o, owners_[o].generation}, false, point, normal);
        }
        // What stopped it takes the part of the bullet's velocity that pressed into it: nothing
        // bounces, and usually the bullet is gone after its handlers anyway.
        if (const float vn = b2Dot(v, into); vn > 0) v -= vn * into;
        // Triggers: overlapping at the start of the step, as Box2D's sensors are judged.
        for (const Candidate& c : candidates_) {
            b2Fixture* other = c.fixture;
            if (!other->IsSensor() || !filter_.ShouldCollide(self, other)) continue;
            const uint32_t o = OwnerIndexOf(other);
            if (std::find(heardThisStep_.begin(), heardThisStep_.end(), o) != heardThisStep_.end()) continue;
            const b2Transform otherStart = TransformAt(SweepOf(other->GetBody()), 0);
            if (!b2TestOverlap(circle, 0, other->GetShape(), c.child, start, otherStart)) continue;
            heardThisStep_.push_back(o);
            HearTouch(selfRef, {o, owners_[o].generation}, true, {0, 0}, {0, 0});
        }
    }
    b2Transform end = TransformAt(sweep, stop);
    const float angle = sweep.a0 + stop * (sweep.a - sweep.a0);
    body->SetTransform(end.p, angle);
    body->SetLinearVelocity(v);
    body->SetAngularVelocity(w);
}

void PhysicsWorld::NoteBullets() {
    swept_.clear();
    for (Rigidbody2D* rb : bodies_) {
        b2Body* body = rb->body();
        if (!body || !body->IsBullet() || !rb->applied_.simulated) continue;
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
    return std::binary_search(bulletsTouching_.begin(), bulletsTouching_.end(), pair,
                              [](const TouchingPair& x, const TouchingPair& y) { return Less(x, y); });
}

// The touching pairs of this step were begun by FlyBullets.
void PhysicsWorld::MeetBullets() {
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
    std::sort(bulletsTouchingNext_.begin(), bulletsTouchingNext_.end(),
              [](const TouchingPair& x, const TouchingPair& y) { return Less(x, y); });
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
