#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

PhysicsWorld::PhysicsWorld(World& world) : world_(world), b2_(b2Vec2(0, 0)) {
    b2_.SetContactFilter(&filter_);
    b2_.SetContactListener(&listener_);
    // Takes up slot 0, so index 0 can mean "no collider" in OwnerIndexOf, Resolve and the contact
    // filter.
    owners_.emplace_back();
}

// The runtime destroys every object (and with them every body) before its physics goes.
PhysicsWorld::~PhysicsWorld() = default;

// --- slots ---------------------------------------------------------------------------

uint32_t PhysicsWorld::AcquireOwner(Collider* c, int layer) {
    uint32_t index;
    if (!freeOwners_.empty()) {
        index = freeOwners_.back();
        freeOwners_.pop_back();
    } else {
        index = static_cast<uint32_t>(owners_.size());
        owners_.emplace_back();
    }
    Owner& o = owners_[index];
    o.collider = c;
    o.layer = layer;
    o.multi = false;
    // A reused slot gets a new generation, so an event recorded for its previous collider no
    // longer resolves. 0 is skipped when the counter wraps.
    if (++o.generation == 0) ++o.generation;
    ListOnLayer(index);
    return index;
}

void PhysicsWorld::ListOnLayer(uint32_t index) {
    Owner& o = owners_[index];
    std::vector<uint32_t>& list = layerOwners_[static_cast<size_t>(o.layer)];
    o.layerSlot = static_cast<uint32_t>(list.size());
    list.push_back(index);
}

// Fills the gap with the last entry instead of shifting: taking slot 4 out of {4, 7, 9} leaves {9,
// 7}, and slot 9 now remembers position 0. If the entry is itself the last, the two writes change
// nothing.
void PhysicsWorld::UnlistFromLayer(uint32_t index) {
    const Owner& o = owners_[index];
    std::vector<uint32_t>& list = layerOwners_[static_cast<size_t>(o.layer)];
    const uint32_t last = list.back();
    list[o.layerSlot] = last;
    owners_[last].layerSlot = o.layerSlot;
    list.pop_back();
}

void PhysicsWorld::SetOwnerLayer(uint32_t index, int layer) {
    if (owners_[index].layer == layer) return;
    // Must come before the layer changes, since the list to leave is found through the old layer.
    UnlistFromLayer(index);
    owners_[index].layer = layer;
    ListOnLayer(index);
}

void PhysicsWorld::ReleaseOwner(uint32_t index) {
    Owner& o = owners_[index];
    if (o.multi) {
        // Box2D ends every contact of a destroyed fixture, so this only sweeps leftovers.
        std::erase_if(multiTouch_, [index](const auto& kv) {
            // The two halves of a PairKey are the slot indices, so either one may be the slot
            // being released.
            return static_cast<uint32_t>(kv.first >> 32) == index || static_cast<uint32_t>(kv.first) == index;
        });
    }
    UnlistFromLayer(index);
    o.collider = nullptr;
    o.multi = false;
    freeOwners_.push_back(index);
}

Collider* PhysicsWorld::Resolve(OwnerRef ref) const {
    if (ref.index == 0 || ref.index >= owners_.size()) return nullptr;
    const Owner& o = owners_[ref.index];
    return o.generation == ref.generation ? o.collider : nullptr;
}

// The smaller index goes in the high half, so (7, 3) and (3, 7) give the same key and a pair is
// counted once whichever fixture Box2D names first.
uint64_t PhysicsWorld::PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

Collider* PhysicsWorld::ColliderOf(const b2Fixture* fixture) const {
    const uint32_t i = fixture ? OwnerIndexOf(fixture) : 0;
    return i > 0 && i < owners_.size() ? owners_[i].collider : nullptr;
}

int PhysicsWorld::LayerOf(const b2Fixture* fixture) const {
    const uint32_t i = fixture ? OwnerIndexOf(fixture) : 0;
    return i > 0 && i < owners_.size() && owners_[i].collider ? owners_[i].layer : -1;
}

// --- bookkeeping ---------------------------------------------------------------------

void PhysicsWorld::AddBody(Rigidbody2D* rb) {
    rb->listIndex_ = bodies_.size();
    bodies_.push_back(rb);
}

void PhysicsWorld::RemoveBody(Rigidbody2D* rb) {
    const size_t i = rb->listIndex_;
    // Makes a second removal, or one of a body that was never added, do nothing.
    if (i >= bodies_.size() || bodies_[i] != rb) return;
    bodies_[i] = bodies_.back();
    bodies_[i]->listIndex_ = i;
    bodies_.pop_back();
}

void PhysicsWorld::AddCollider(Collider* c) {
    c->listIndex_ = colliders_.size();
    colliders_.push_back(c);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    const size_t i = c->listIndex_;
    if (i < colliders_.size() && colliders_[i] == c) {
        colliders_[i] = colliders_.back();
        colliders_[i]->listIndex_ = i;
        colliders_.pop_back();
    }
    if (c->dirty_) {
        c->dirty_ = false;
        std::erase(dirty_, c);
    }
}

void PhysicsWorld::MarkDirty(Collider* c) {
    if (c->dirty_) return;
    c->dirty_ = true;
    dirty_.push_back(c);
}

void PhysicsWorld::ResolveDirty() {
    while (!dirty_.empty()) {
        resolving_.clear();
        resolving_.swap(dirty_);
        for (Collider* c : resolving_) {
            if (!c->dirty_) continue;
            // Cleared before Refresh, so a collider marked again meanwhile lands in dirty_ and the
            // outer loop takes another pass.
            c->dirty_ = false;
            c->Refresh(/*retarget=*/true, /*allowWait=*/false);
        }
    }
}

void PhysicsWorld::Adopt(Rigidbody2D* rb) { AdoptTree(rb->gameObject()); }

// Descends past nested bodies too; Refresh looks for the nearest body itself, so their colliders
// are not captured by this one.
void PhysicsWorld::AdoptTree(GameObject& o) {
    for (const auto& comp : o.components())
        if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->registered_) c->Refresh(true, false);
    for (GameObject* child : o.children()) AdoptTree(*child);
}

// A sleeping body would not notice that a static one changed, so everything whose box meets the
// static body's shapes is woken. The test is by box only, so a near neighbour may wake as well.
void PhysicsWorld::WakeAround(b2Body* body) {
    if (body->GetType() != b2_staticBody) {
        body->SetAwake(true);
        return;
    }
    struct Waker : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            b2Body* b = f->GetBody();
            if (b->GetType() != b2_staticBody) b->SetAwake(true);
            return true;
        }
    } waker;
    const b2Transform& xf = body->GetTransform();
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        for (int32 i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, xf, i);
            b2_.QueryAABB(&waker, box);
        }
    }
}

// --- the step ------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    ResolveDirty();
    for (size_t i = 0; i < colliders_.size(); ++i) colliders_[i]->Poll();
    targetsNoted_ = false;
    targetsReady_ = true;
    for (Rigidbody2D* rb : bodies_) rb->BeforeStep(dt);
    targetsReady_ = false;
    NoteBullets();
    b2_.Step(dt, kVelocityIterations, kPositionIterations);
    bulletsTouchingNext_.clear();
    FlyBullets(dt);
    MeetBullets();
    rebuiltTouching_.clear();
    WriteBack();
}

void PhysicsWorld::RememberTouching(const Collider& c) {
    for (b2Fixture* f : c.fixtures()) {
        for (b2ContactEdge* edge = f->GetBody()->GetContactList(); edge; edge = edge->next) {
            b2Contact* contact = edge->contact;
            if (!contact->IsTouching()) continue;
            b2Fixture* other = nullptr;
            if (contact->GetFixtureA() == f) other = contact->GetFixtureB();
            else if (contact->GetFixtureB() == f) other = contact->GetFixtureA();
            if (!other) continue;
            const Collider* oc = ColliderOf(other);
            if (!oc || oc == &c) continue;
            rebuiltTouching_.insert(std::minmax(&c, oc));
        }
    }
    // Bullet pairs touch outside Box2D.
    const OwnerRef self{c.owner_, c.owner_ ? owners_[c.owner_].generation : 0};
    for (const TouchingPair& pair : bulletsTouching_) {
        if (!c.owner_ || (pair.a != self && pair.b != self)) continue;
        const Collider* oc = Resolve(pair.a == self ? pair.b : pair.a);
        if (oc && oc != &c) rebuiltTouching_.insert(std::minmax(&c, oc));
    }
}

namespace {
int Depth(const GameObject& o) {
    int d = 0;
    for (const GameObject* p = o.parent(); p; p = p->parent()) ++d;
    return d;
}
}  // namespace

void PhysicsWorld::WriteBack() {
    // A body below another body's object is written after it: its local pose depends on the
    // parent's new pose. One that drives its object is written even when it did not move, since
    // its parent may have.
    nested_.clear();
    for (Rigidbody2D* rb : bodies_) {
        // Called for every body, ahead of the parent test, so nested bodies are asked too.
        const bool moved = rb->AfterStep();
        if (rb->gameObject().parent()) {
            if (moved || rb->Drives()) nested_.push_back(rb);
            continue;
        }
        if (moved) rb->WritePose();
    }
    if (nested_.empty()) return;
    // Stable by depth; an insertion sort, since std::stable_sort takes a buffer from the heap
    // every frame and these lists are short.
    for (size_t i = 1; i < nested_.size(); ++i) {
        // Depths 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. The strict comparison leaves bodies of
        // equal depth in their order.
        Rigidbody2D* rb = nested_[i];
        const int d = Depth(rb->gameObject());
        size_t j = i;
        for (; j > 0 && Depth(nested_[j - 1]->gameObject()) > d; --j) nested_[j] = nested_[j - 1];
        nested_[j] = rb;
    }
    for (Rigidbody2D* rb : nested_) rb->WritePose();
}

}  // namespace engine
