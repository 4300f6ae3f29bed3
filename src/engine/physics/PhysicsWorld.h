#pragma once
// The Box2D bridge of one engine World: one b2World (gravity zero: the game is seen from
// above) that lives across scene loads while bodies die with their objects. The runtime calls
// Step once per fixed step and DeliverEvents right after it.
//
// Fixtures name their collider through a slot of this class (the fixture's user data is the
// slot index); contact events keep the slot's index and generation, so an event whose fixture
// went away before delivery is recognised and dropped instead of reaching a dead collider.
//
// Bullets (dynamic bodies flagged bullet) whose only collider is one solid circle fly outside
// Box2D's world while no dynamic body they could strike is near: their bodies stay disabled
// there, so they cost Box2D no tree proxy, contact, island or time of impact. After Box2D's step
// the bridge moves each one as Box2D would (forces, damping, the top speed) and sweeps its circle
// against the fixtures Box2D holds, along the motion of both over the step: it stops at the
// first solid thing it meets, hears of it like of any contact and pushes nothing. A touch
// standing at the start of a step (triggers included) is heard then, as Box2D's contact update
// hears it. Near a dynamic body a bullet is Box2D's again, so what it strikes is pushed exactly
// as before. Queries do not see flying bullets.
//
// Two bullets never make a Box2D contact either: the bridge sweeps those pairs itself, circle
// against circle along each body's straight motion over the step, and reports a touch like any
// other contact's; the two do not push each other.
#include <box2d/box2d.h>

#include <array>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

inline b2Vec2 B2(Vec2 v) { return {v.x, v.y}; }

class Collider;
class GameObject;
class Rigidbody2D;
class World;
struct Collision;

class PhysicsWorld {
public:
    static constexpr int kLayers = 32;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;
    // Casts with no length limit stop here (Box2D needs a finite segment).
    static constexpr float kMaxCastDistance = 1e5f;

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step: the physics step, then bodies write their transforms back; contacts
    // and triggers are collected, and delivered by DeliverEvents.
    void Step(float dt);
    void DeliverEvents();

    // The 32x32 layer matrix. A change refilters the fixtures of both layers, so contacts
    // already touching end in the next step, and pairs become able to touch again.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;

    // Queries: a layer mask (bit n = layer n), trigger colliders skipped, the closest hit.
    RaycastHit Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask = -1);
    RaycastHit Linecast(Vec2 start, Vec2 end, int layerMask = -1);
    Collider* OverlapCircle(Vec2 center, float radius, int layerMask = -1);

    // The collider that made a fixture, and the layer the fixture carries (-1: not ours).
    Collider* ColliderOf(const b2Fixture* fixture) const;
    int LayerOf(const b2Fixture* fixture) const;

    b2World& box2d() { return b2_; }

private:
    friend class Collider;
    friend class Rigidbody2D;

    struct Owner {
        Collider* collider = nullptr;  // null: a free slot
        uint32_t generation = 0;
        int layer = 0;
        bool multi = false;  // several fixtures: begin events are counted per collider pair
        uint32_t layerSlot = 0;  // place in layerOwners_[layer]
    };
    struct OwnerRef {
        uint32_t index = 0;
        uint32_t generation = 0;
        bool operator==(const OwnerRef&) const = default;
    };
    // A bullet's circle over one step (see the note at the top).
    struct SweptCircle {
        b2Body* body;
        const b2Fixture* fixture;
        OwnerRef owner;
        b2Vec2 from, to;  // the centre before and after the step
        b2Vec2 lo, hi;    // the box round the whole sweep
        float radius;
    };
    // Two bullets overlapping at the end of the last step, lower slot first.
    struct TouchingPair {
        OwnerRef a, b;
        bool operator==(const TouchingPair&) const = default;
    };
    struct ContactEvent {
        OwnerRef a, b;
        bool trigger = false;
        b2Vec2 point{0, 0};
        b2Vec2 normal{0, 0};  // from a towards b
    };

    class Filter : public b2ContactFilter {
    public:
        explicit Filter(PhysicsWorld& p) : p_(p) {}
        bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

    private:
        PhysicsWorld& p_;
    };

    // Only records: bodies and fixtures must not change inside Box2D's step.
    class Listener : public b2ContactListener {
    public:
        explicit Listener(PhysicsWorld& p) : p_(p) {}
        void BeginContact(b2Contact* contact) override;
        void EndContact(b2Contact* contact) override;

    private:
        PhysicsWorld& p_;
    };

    // Slots.
    uint32_t AcquireOwner(Collider* c, int layer);
    void ReleaseOwner(uint32_t index);
    void SetOwnerLayer(uint32_t index, int layer);
    void ListOnLayer(uint32_t index);
    void UnlistFromLayer(uint32_t index);
    static uint32_t OwnerIndexOf(const b2Fixture* f) {
        // Box2D 2.4 offers the user data through a non-const accessor only.
        return static_cast<uint32_t>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    }
    Collider* Resolve(OwnerRef ref) const;
    bool Ignores(int layerA, int layerB) const { return (ignore_[static_cast<size_t>(layerA)] >> layerB) & 1u; }
    static uint64_t PairKey(uint32_t a, uint32_t b);
    RaycastHit Cast(Vec2 from, Vec2 to, float length, int layerMask);
    // The same answers from the few colliders on the mask's layers, without walking the whole
    // broad-phase tree; false when there are too many of them or the answer would hang on the
    // tree's order (two hits alike), and the tree decides.
    size_t OwnersOnLayers(uint32_t mask) const;
    bool CastFew(b2Vec2 from, b2Vec2 to, uint32_t mask, b2Fixture*& found, bool& inside, b2Vec2& point,
                 b2Vec2& normal, float& fraction) const;
    bool OverlapFew(const b2CircleShape& circle, uint32_t mask, Collider*& found) const;
    const b2AABB& TreeBox(const b2Fixture* f, int32 child) const;

    // Flying bullets and bullet pairs (see the note at the top).
    bool IsSweptCircle(const b2Fixture* f) const;
    bool FliesOutside(const Rigidbody2D& rb) const;
    void NoteTargets() const;
    bool NearDynamicBody(const b2Fixture& bullet, b2Vec2 velocity) const;
    void FlyBullets(float dt);  // after Box2D's step, before MeetBullets
    void Fly(Rigidbody2D& rb, float dt);
    // The motion over the step of the body holding a fixture Box2D knows.
    b2Sweep SweepOf(b2Body* body) const;
    void HearTouch(OwnerRef a, OwnerRef b, bool trigger, b2Vec2 point, b2Vec2 normal);
    void NoteBullets();  // before the step: where each bullet starts
    void MeetBullets();  // after it: begin events for the pairs that touched on the way
    void MeetPair(const SweptCircle& a, const SweptCircle& b);
    bool WasTouching(const TouchingPair& pair) const;

    // Bookkeeping for the components.
    void AddBody(Rigidbody2D* rb);
    void RemoveBody(Rigidbody2D* rb);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void MarkDirty(Collider* c);
    // Colliders waiting for a body, or moved, or re-parented: settled before a step or query.
    void ResolveDirty();
    // A new body takes the colliders of its object and of descendants without a nearer body.
    void Adopt(Rigidbody2D* rb);
    void AdoptTree(GameObject& o);
    void WriteBack();
    // Box2D does not wake a sleeping body when a static one moves onto it or a filter
    // changes; the bridge does, so no contact is missed.
    void WakeAround(b2Body* body);
    void DeliverTo(Collider& receiver, const Collision& collision, bool trigger);

    World& world_;
    b2World b2_;
    Filter filter_{*this};
    Listener listener_{*this};
    std::array<uint32_t, kLayers> ignore_{};  // bit b of row a: layers a and b do not touch

    std::vector<Owner> owners_;  // slot 0 is never used: user data 0 means "not ours"
    std::vector<uint32_t> freeOwners_;
    std::array<std::vector<uint32_t>, kLayers> layerOwners_;  // live slots by layer, in no order
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<Collider*> dirty_;
    std::vector<Collider*> resolving_;
    std::vector<Rigidbody2D*> nested_;
    std::vector<ContactEvent> events_;
    std::unordered_map<uint64_t, int> multiTouch_;
    // Collider pairs that touched when one of them was rebuilt (a size or scale change): their
    // contact begins again in the next step, and that is not a new touch. Compared, never
    // dereferenced; cleared after each step.
    std::set<std::pair<const Collider*, const Collider*>> rebuiltTouching_;
    void RememberTouching(const Collider& c);  // c's fixtures, before it rebuilds them
    std::vector<Handle> receivers_;
    std::vector<SweptCircle> swept_;
    std::vector<uint32_t> sweptCell_, cellStart_, cellCursor_, cellItems_;
    // Pairs with a bullet in them (two bullets, or a flying bullet and a fixture) touching at
    // the end of the last step, sorted.
    std::vector<TouchingPair> bulletsTouching_, bulletsTouchingNext_;
    struct Candidate {
        b2Fixture* fixture;
        int32 child;
    };
    std::vector<Candidate> candidates_;
    struct Target {
        b2AABB box;
        b2Fixture* fixture;
    };
    // While the bodies' settings are synced before a step (targetsReady_), a cache of the
    // dynamic fixtures bullets could strike, filled on first use.
    mutable std::vector<Target> targets_;
    mutable float targetsWidth_ = 0;
    mutable bool targetsNoted_ = false;
    bool targetsReady_ = false;
    std::vector<uint32_t> heardThisStep_;  // owners one flying bullet touched in this step
};

}  // namespace engine
