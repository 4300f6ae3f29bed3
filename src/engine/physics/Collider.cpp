#include "engine/physics/Collider.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"

namespace engine {
namespace {

// Box2D asserts on shapes it cannot take; these limits keep us clear of them.
constexpr float kMinHalfExtent = 0.5f * b2_linearSlop;
constexpr float kWeldDistance = 0.5f * b2_linearSlop;  // Box2D's own welding distance
constexpr float kMinPolygonArea = 1e-5f;

// Twice the signed area of triangle o, a, b: positive for a left turn, zero on a straight line.
// For (0, 0), (1, 0), (1, 1) it is 1.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Counter-clockwise convex hull (Andrew's monotone chain) of points welded as Box2D welds them.
std::vector<b2Vec2> ConvexHull(const std::vector<b2Vec2>& in, size_t* welded) {
    std::vector<b2Vec2> pts;
    for (b2Vec2 p : in) {
        const bool near = std::any_of(pts.begin(), pts.end(), [p](b2Vec2 q) {
            return b2DistanceSquared(p, q) < kWeldDistance * kWeldDistance;
        });
        // The first point of a close group stays. The count of survivors lets AddPolygon tell
        // repeated points from corners the hull leaves out.
        if (!near) pts.push_back(p);
    }
    *welded = pts.size();
    if (pts.size() < 3) return pts;
    std::sort(pts.begin(), pts.end(), [](b2Vec2 a, b2Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<b2Vec2> hull(2 * pts.size());
    size_t k = 0;
    // Lower chain, left to right. Popping on zero too drops points in the middle of a straight
    // edge.
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // Upper chain, right to left; the bound keeps it from popping the finished lower chain.
    for (size_t i = pts.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
        hull[k++] = pts[i - 1];
    }
    // The upper chain ends on the starting point again: a unit square writes five entries and
    // keeps four. Points on one line leave two, which AddPolygon rejects.
    hull.resize(k - 1);
    return hull;
}

float Area(const std::vector<b2Vec2>& poly) {
    float twice = 0;
    for (size_t i = 0; i < poly.size(); ++i) twice += b2Cross(poly[i], poly[(i + 1) % poly.size()]);
    return 0.5f * twice;
}

}  // namespace

// --- ShapeBuilder ----------------------------------------------------------------------

ShapeBuilder::ShapeBuilder(b2Body* body, const b2FixtureDef& def, Vec2 origin, float degrees, Vec2 scale,
                           FixtureList& out, std::string& problem)
    : body_(body), def_(def), origin_(origin), degrees_(degrees), scale_(scale), out_(out), problem_(problem) {}

// Scale is applied here because a Box2D body has none. With origin (5, 0), scale (2, 1) and no
// rotation, (1, 0) lands at (7, 0).
Vec2 ShapeBuilder::Place(Vec2 local) const {
    return origin_ + Rotate({local.x * scale_.x, local.y * scale_.y}, degrees_);
}

// Reasons collect in one string that Rebuild logs once. A reason does not always mean that no
// fixture was made; see the hull case in AddPolygon.
void ShapeBuilder::Fail(std::string why) {
    if (!problem_.empty()) problem_ += "; ";
    problem_ += why;
}

namespace {
void AddFixture(b2Body* body, const b2FixtureDef& base, const b2Shape& shape, FixtureList& out) {
    b2FixtureDef def = base;
    def.shape = &shape;
    // CreateFixture clones the shape, so callers can pass one from their stack.
    out.push_back(body->CreateFixture(&def));
}
}  // namespace

bool ShapeBuilder::AddBox(Vec2 localCenter, Vec2 size) {
    const float hx = 0.5f * std::abs(size.x * scale_.x), hy = 0.5f * std::abs(size.y * scale_.y);
    // The comparison is negated so that NaN fails it as well. Absolute values let a mirrored scale
    // through: size (1, 1) at scale (-2, 1) gives half extents 1 and 0.5.
    if (!(hx >= kMinHalfExtent && hy >= kMinHalfExtent) || !std::isfinite(hx) || !std::isfinite(hy) ||
        !Finite(localCenter)) {
        Fail("box size (" + std::to_string(size.x) + ", " + std::to_string(size.y) + ") is too small or not a number");
        return false;
    }
    b2PolygonShape s;
    s.SetAsBox(hx, hy, B2(Place(localCenter)), degrees_ * kDeg2Rad);
    AddFixture(body_, def_, s, out_);
    return true;
}

bool ShapeBuilder::AddCircle(Vec2 localCenter, float radius) {
    // A circle cannot stretch into an ellipse, so the larger scale wins: radius 0.5 at scale (1,
    // -3) gives 1.5.
    const float r = radius * std::max(std::abs(scale_.x), std::abs(scale_.y));
    if (!(r > 0) || !std::isfinite(r) || !Finite(localCenter)) {
        Fail("circle radius " + std::to_string(radius) + " is not positive");
        return false;
    }
    b2CircleShape s;
    s.m_p = B2(Place(localCenter));
    s.m_radius = r;
    AddFixture(body_, def_, s, out_);
    return true;
}

bool ShapeBuilder::AddPolygon(const std::vector<Vec2>& localPoints) {
    std::vector<b2Vec2> placed;
    for (Vec2 p : localPoints) {
        if (!Finite(p)) {
            Fail("a polygon point is not a number");
            return false;
        }
        placed.push_back(B2(Place(p)));
    }
    size_t welded = 0;
    // The hull is taken after placing, so points whose winding a mirrored scale has reversed still
    // come out counter-clockwise.
    const std::vector<b2Vec2> hull = ConvexHull(placed, &welded);
    if (hull.size() < 3 || Area(hull) < kMinPolygonArea) {
        Fail("polygon points enclose no area");
        return false;
    }
    // Counts corners of the hull, not points given; Box2D asserts on more.
    if (hull.size() > static_cast<size_t>(b2_maxPolygonVertices)) {
        Fail("a polygon has at most " + std::to_string(b2_maxPolygonVertices) + " corners, its outline has " +
             std::to_string(hull.size()));
        return false;
    }
    // Only a warning, the fixture is still made. Comparing with the welded count keeps repeated
    // points from raising it.
    if (hull.size() != welded) Fail("polygon points are not convex; using their convex hull");
    b2PolygonShape s;
    s.Set(hull.data(), static_cast<int32>(hull.size()));
    AddFixture(body_, def_, s, out_);
    return true;
}

bool ShapeBuilder::AddEdge(Vec2 localA, Vec2 localB) {
    if (!Finite(localA) || !Finite(localB)) {
        Fail("an edge point is not a number");
        return false;
    }
    const b2Vec2 a = B2(Place(localA)), b = B2(Place(localB));
    if (b2DistanceSquared(a, b) < b2_linearSlop * b2_linearSlop) return false;  // a repeated point
    b2EdgeShape s;
    s.SetTwoSided(a, b);
    AddFixture(body_, def_, s, out_);
    return true;
}

// --- Collider --------------------------------------------------------------------------

PhysicsWorld& Collider::physics() const { return world().physics(); }

int Collider::OwnLayer() const { return std::clamp(gameObject().layer, 0, PhysicsWorld::kLayers - 1); }

// World scale is part of the snapshot because it is baked into the fixtures, so a change of it
// needs a rebuild.
Collider::Common Collider::CaptureCommon() const {
    return {isTrigger, offset, friction, restitution, density, transform().lossyScale()};
}

namespace {
// Pose of o in the (unscaled) frame of top, composed from local poses down the hierarchy, so it
// stays exactly the same while only top moves.
void Compose(const GameObject& o, const GameObject& top, Vec2& origin, float& degrees) {
    if (&o == &top || !o.parent()) {
        origin = {};
        degrees = 0;
        return;
    }
    const GameObject& parent = *o.parent();
    Compose(parent, top, origin, degrees);
    const Vec2 s = parent.transform().lossyScale();
    const Vec2 l = o.transform().localPosition();
    // The angle here is still the ancestors' alone; the object's own rotation must not turn its
    // own position. A child at (1, 0) directly under a top of scale (2, 2) gets origin (2, 0).
    origin += Rotate({l.x * s.x, l.y * s.y}, degrees);
    degrees += o.transform().localRotation();
}
}  // namespace

Collider::Placement Collider::PlacementIn(const Rigidbody2D* body) const {
    Placement p;
    // Without a rigidbody the default placement stays, as the collider's own body takes the
    // object's world pose.
    if (body) Compose(gameObject(), body->gameObject(), p.origin, p.degrees);
    return p;
}

// Returns the nearest made body on the object or its ancestors, walking past rigidbodies that have
// none yet. The flag is only ever set, so the caller must start it at false; it can be true even
// when a body further up is returned.
Rigidbody2D* Collider::FindBody(bool* waiting) const {
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        Rigidbody2D* rb = o->GetComponent<Rigidbody2D>();
        if (!rb) continue;
        if (rb->body_) return rb;
        *waiting = true;  // not awake yet: it takes us when it makes its body
    }
    return nullptr;
}

void Collider::OnEnable() {
    // Must come before Refresh, which builds nothing for an unregistered collider.
    registered_ = true;
    physics().AddCollider(this);
    Refresh(/*retarget=*/true, /*allowWait=*/true);
}

void Collider::OnDisable() { Unregister(); }

void Collider::OnDestroy() {
    // Skips the work when OnDisable has already unregistered the collider.
    if (registered_) Unregister();
}

void Collider::Unregister() {
    ReleaseListener();
    Teardown();
    registered_ = false;
    physics().RemoveCollider(this);
}

void Collider::ClaimListener() {
    if (!gameObject().transformListener) gameObject().transformListener = this;
}

void Collider::ReleaseListener() {
    GameObject& o = gameObject();
    if (o.transformListener != this) return;
    o.transformListener = nullptr;
    // An object has one listener slot, so it passes to another registered collider; otherwise
    // transform writes would no longer mark the remaining ones dirty.
    for (const auto& comp : o.components()) {
        auto* c = dynamic_cast<Collider*>(comp.get());
        if (c && c != this && c->registered_) {
            c->ClaimListener();
            break;
        }
    }
}

void Collider::OnTransformWritten() {
    // Whoever of the object's colliders holds the listener speaks for all of them.
    for (const auto& comp : gameObject().components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->registered_) physics().MarkDirty(c);
}

void Collider::Refresh(bool retarget, bool allowWait) {
    if (!registered_ || !enabled) {
        if (built_) Teardown();
        return;
    }
    Rigidbody2D* target = attached_;
    if (retarget || !built_) {
        bool waiting = false;
        target = FindBody(&waiting);
        // Old fixtures go at once, so the collider has no shape while it waits. With allowWait
        // false it settles for a body further up, or its own static one.
        if (waiting && allowWait) {
            if (built_) Teardown();
            physics().MarkDirty(this);  // settled at the latest before the next step
            return;
        }
    }
    ClaimListener();
    const Common common = CaptureCommon();
    const Placement placement = PlacementIn(target);
    // Nothing that shapes the fixtures has changed, so contacts survive; only layer and position
    // are brought up to date.
    if (built_ && target == attached_ && common == common_ && placement == placement_ && !ShapeChanged()) {
        if (layer_ != OwnLayer()) Relayer();
        if (ownBody_) {
            // A collider of its own follows its object (doors moved by code).
            const Vec2 p = transform().position();
            const float a = transform().rotation() * kDeg2Rad;
            if (ownBody_->GetPosition() != B2(p) || ownBody_->GetAngle() != a) {
                ownBody_->SetTransform(B2(p), a);
                // Moving a body by SetTransform does not wake sleeping bodies near it.
                physics().WakeAround(ownBody_);
            }
        }
        return;
    }
    Rebuild(target, common, placement);
}

// Catches fields written directly, such as size or friction. Once built, it neither searches for
// another rigidbody nor compares placement; Refresh does that.
void Collider::Poll() {
    if (!enabled) {
        if (built_) Teardown();
        return;
    }
    if (!built_) {
        Refresh(true, false);
        return;
    }
    const Common common = CaptureCommon();
    if (ShapeChanged() || !(common == common_)) {
        Rebuild(attached_, common, PlacementIn(attached_));
        return;
    }
    if (layer_ != OwnLayer()) Relayer();
}

void Collider::Relayer() {
    layer_ = OwnLayer();
    // The layer lives in the owner slot, not in the fixture's filter data, so it is set before
    // Refilter makes Box2D reconsider the pairs.
    if (owner_) physics().SetOwnerLayer(owner_, layer_);
    for (b2Fixture* f : fixtures_) f->Refilter();
    if (body_) physics().WakeAround(body_);
}

void Collider::Rebuild(Rigidbody2D* target, const Common& common, const Placement& placement) {
    // Must run before Teardown, which destroys the fixtures and ends their contacts.
    if (built_) physics().RememberTouching(*this);
    Teardown();
    PhysicsWorld& pw = physics();
    layer_ = OwnLayer();
    if (target) {
        attached_ = target;
        body_ = target->body_;
        // Teardown erases this entry again, so the rigidbody's list holds attached colliders only.
        target->colliders_.push_back(this);
    } else {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = B2(transform().position());
        def.angle = transform().rotation() * kDeg2Rad;
        ownBody_ = pw.b2_.CreateBody(&def);
        body_ = ownBody_;
    }
    owner_ = pw.AcquireOwner(this, layer_);

    b2FixtureDef def;
    // Negative values become 0, and so does NaN, because std::max returns its first argument when
    // the comparison fails.
    def.density = std::max(0.0f, common.density);
    def.friction = std::max(0.0f, common.friction);
    def.restitution = std::max(0.0f, common.restitution);
    def.isSensor = common.isTrigger;
    def.userData.pointer = owner_;
    problem_.clear();
    ShapeBuilder builder(body_, def, placement.origin, placement.degrees, common.scale, fixtures_, problem_);
    BuildShapes(builder);
    if (!problem_.empty()) log::Error(std::string(TypeName()) + " on '" + gameObject().Path() + "': " + problem_);

    // With no fixture the slot goes back, yet the collider still counts as built. Poll therefore
    // does not retry, or log again, until a value changes.
    if (fixtures_.empty()) {
        pw.ReleaseOwner(owner_);
        owner_ = 0;
    } else if (fixtures_.size() > 1) {
        pw.owners_[owner_].multi = true;
    }
    // Runs after the fixtures are made, since the body's mass depends on them.
    if (attached_) attached_->ApplyMass();
    if (!fixtures_.empty()) pw.WakeAround(body_);
    common_ = common;
    placement_ = placement;
    RememberShape();
    built_ = true;
}

// Can be called when nothing is built, as Rebuild does the first time: each step is skipped if its
// part is absent.
void Collider::Teardown() {
    PhysicsWorld& pw = physics();
    // Fixtures first, while the slot still names us: Box2D ends their contacts through the
    // listener.
    for (b2Fixture* f : fixtures_) body_->DestroyFixture(f);
    fixtures_.clear();
    if (owner_) {
        pw.ReleaseOwner(owner_);
        owner_ = 0;
    }
    if (ownBody_) {
        pw.b2_.DestroyBody(ownBody_);
        ownBody_ = nullptr;
    }
    if (Rigidbody2D* rb = attached_) {
        attached_ = nullptr;
        std::erase(rb->colliders_, this);
        // Mass is recomputed for the colliders that remain, unless the rigidbody has no body or is
        // being destroyed itself.
        if (rb->body_ && !rb->destroying_) rb->ApplyMass();
    }
    body_ = nullptr;
    built_ = false;
}

}  // namespace engine
