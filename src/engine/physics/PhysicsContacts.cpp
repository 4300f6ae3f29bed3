// Contacts of the physics world: the layer matrix as a contact filter, begin events recorded
// during the step, and their delivery to the components after it.
#include <string>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Log.h"

namespace engine {

// --- layer matrix ----------------------------------------------------------------------

void PhysicsWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (layerA < 0 || layerA >= kLayers || layerB < 0 || layerB >= kLayers) {
        log::Error("IgnoreLayerCollision: layers are 0.." + std::to_string(kLayers - 1) + ", got " +
                   std::to_string(layerA) + " and " + std::to_string(layerB));
        return;
    }
    if (Ignores(layerA, layerB) == ignore) return;  // called every step with the same answer
    const auto a = static_cast<size_t>(layerA), b = static_cast<size_t>(layerB);
    if (ignore) {
        ignore_[a] |= 1u << layerB;
        ignore_[b] |= 1u << layerA;
    } else {
        ignore_[a] &= ~(1u << layerB);
        ignore_[b] &= ~(1u << layerA);
    }
    // Box2D asks the filter again only for contacts flagged by Refilter.
    for (size_t i = 1; i < owners_.size(); ++i) {
        const Owner& o = owners_[i];
        if (!o.collider || (o.layer != layerA && o.layer != layerB)) continue;
        for (b2Fixture* f : o.collider->fixtures_) f->Refilter();
        if (o.collider->body_) WakeAround(o.collider->body_);
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
    if (layerA < 0 || layerA >= kLayers || layerB < 0 || layerB >= kLayers) return false;
    return Ignores(layerA, layerB);
}

bool PhysicsWorld::Filter::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    if (!b2ContactFilter::ShouldCollide(a, b)) return false;
    const uint32_t ia = OwnerIndexOf(a), ib = OwnerIndexOf(b);
    if (ia == 0 || ib == 0) return true;
    if (p_.Ignores(p_.owners_[ia].layer, p_.owners_[ib].layer)) return false;
    // Bullet against bullet is the bridge's own sweep (PhysicsBullets.cpp).
    return !(p_.IsSweptCircle(a) && p_.IsSweptCircle(b));
}

// --- recording -------------------------------------------------------------------------

void PhysicsWorld::Listener::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const uint32_t ia = OwnerIndexOf(fa), ib = OwnerIndexOf(fb);
    if (ia == 0 || ib == 0) return;
    const Owner& oa = p_.owners_[ia];
    const Owner& ob = p_.owners_[ib];
    // An edge chain touches with several fixtures at once: one event per collider pair.
    if ((oa.multi || ob.multi) && ++p_.multiTouch_[PairKey(ia, ib)] > 1) return;
    if (p_.rebuiltTouching_.erase(std::minmax<const Collider*>(oa.collider, ob.collider)) > 0) return;

    ContactEvent e;
    e.a = {ia, oa.generation};
    e.b = {ib, ob.generation};
    e.trigger = fa->IsSensor() || fb->IsSensor();
    if (!e.trigger) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        const int n = contact->GetManifold()->pointCount;
        b2Vec2 sum(0, 0);
        for (int i = 0; i < n; ++i) sum += wm.points[i];
        if (n > 0) e.point = (1.0f / static_cast<float>(n)) * sum;
        e.normal = wm.normal;
    }
    p_.events_.push_back(e);
}

void PhysicsWorld::Listener::EndContact(b2Contact* contact) {
    const uint32_t ia = OwnerIndexOf(contact->GetFixtureA()), ib = OwnerIndexOf(contact->GetFixtureB());
    if (ia == 0 || ib == 0) return;
    if (!p_.owners_[ia].multi && !p_.owners_[ib].multi) return;
    auto it = p_.multiTouch_.find(PairKey(ia, ib));
    if (it != p_.multiTouch_.end() && --it->second <= 0) p_.multiTouch_.erase(it);
}

// --- delivery --------------------------------------------------------------------------

namespace {
Collision CollisionWith(Collider& other, int layer, b2Vec2 point, b2Vec2 normal) {
    Collision c;
    c.collider = &other;
    c.gameObject = &other.gameObject();
    c.layer = layer;
    c.tag = other.gameObject().tag;
    c.point = {point.x, point.y};
    c.normal = {normal.x, normal.y};
    return c;
}
}  // namespace

void PhysicsWorld::DeliverEvents() {
    if (events_.empty()) return;
    std::vector<ContactEvent> batch;
    batch.swap(events_);
    for (const ContactEvent& e : batch) {
        Collider* a = Resolve(e.a);
        Collider* b = Resolve(e.b);
        if (!a || !b) continue;  // a fixture went away after the step
        const Handle aHandle = a->handle();
        // Each side hears of the other; the normal points from the other collider to it.
        const Collision toA = CollisionWith(*b, owners_[e.b.index].layer, e.point, -e.normal);
        const Collision toB = CollisionWith(*a, owners_[e.a.index].layer, e.point, e.normal);
        DeliverTo(*a, toA, e.trigger);
        // A's handlers may have removed B's fixture, or (by loading a scene) A itself.
        if (Resolve(e.b) != b || !detail::ResolveComponent(aHandle)) continue;
        DeliverTo(*b, toB, e.trigger);
    }
    // Hand the storage back for the next step.
    batch.clear();
    if (events_.empty()) events_.swap(batch);
}

void PhysicsWorld::DeliverTo(Collider& receiver, const Collision& collision, bool trigger) {
    // Handles, not pointers: a handler may add or destroy components of its object. The list
    // grows as a stack so a nested delivery keeps this one's entries.
    const size_t base = receivers_.size();
    for (const auto& comp : receiver.gameObject().components()) receivers_.push_back(comp->handle());
    const size_t end = receivers_.size();
    for (size_t i = base; i < end; ++i) {
        Component* c = detail::ResolveComponent(receivers_[i]);
        if (!c || c->pendingDestroy() || !c->isActiveAndEnabled()) continue;
        if (trigger) world_.Guard(c, "OnTriggerEnter", [c, &collision] { c->OnTriggerEnter(collision); });
        else world_.Guard(c, "OnCollisionEnter", [c, &collision] { c->OnCollisionEnter(collision); });
    }
    receivers_.resize(base);
}

}  // namespace engine
