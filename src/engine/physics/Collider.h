#pragma once
// Base of the collider components. A collider's shapes become fixtures on the body of the
// nearest Rigidbody2D on its object or an ancestor (placed by the object's pose relative to
// that body's object); with no body anywhere it gets a static body of its own, which follows
// the object when code moves it (a door). Each fixture carries the layer of the collider's
// own object, so a child on another layer (the player's shield) is filtered and reported as
// itself.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

class b2Body;
class b2Fixture;
struct b2FixtureDef;

namespace engine {

class PhysicsWorld;
class Rigidbody2D;

// A collider's fixtures (mostly one), in a list from the block pool.
using FixtureList = std::vector<b2Fixture*, detail::PoolAllocator<b2Fixture*>>;

// Where a collider's shapes go: local points of the collider's object (offset included by the
// caller) are scaled by the object's lossy scale and placed in the frame of the body.
class ShapeBuilder {
public:
    ShapeBuilder(b2Body* body, const b2FixtureDef& def, Vec2 origin, float degrees, Vec2 scale,
                 FixtureList& out, std::string& problem);

    Vec2 scale() const { return scale_; }
    Vec2 Place(Vec2 local) const;

    // Each returns false (and records why) for a shape Box2D cannot take.
    bool AddBox(Vec2 localCenter, Vec2 size);
    bool AddCircle(Vec2 localCenter, float radius);  // radius before scaling
    bool AddPolygon(const std::vector<Vec2>& localPoints);
    bool AddEdge(Vec2 localA, Vec2 localB);
    void Fail(std::string why);

private:
    b2Body* body_;
    const b2FixtureDef& def_;
    Vec2 origin_;
    float degrees_;
    Vec2 scale_;
    FixtureList& out_;
    std::string& problem_;
};

class Collider : public Component, public TransformListener {
public:
    bool isTrigger = false;  // reports OnTriggerEnter and pushes nothing
    Vec2 offset{};           // in the object's local space
    float friction = 0;
    float restitution = 0;
    float density = 1;       // only shapes the inertia: a body's mass is set on the body

    // The body whose fixtures these are; null for a collider on its own static body.
    Rigidbody2D* attachedRigidbody() const { return attached_; }
    // Fixtures as built (empty while inactive, or when the shape is invalid).
    const FixtureList& fixtures() const { return fixtures_; }

    void OnTransformWritten() override;

protected:
    template <class T>
    static void ReflectCollider(Type<T>& t) {
        t.field("isTrigger", &Collider::isTrigger)
            .field("offset", &Collider::offset)
            .field("friction", &Collider::friction)
            .field("restitution", &Collider::restitution)
            .field("density", &Collider::density);
    }

    // The shapes, through the builder; offset is the caller's to add.
    virtual void BuildShapes(ShapeBuilder& b) const = 0;
    // Whether the shape fields changed since RememberShape.
    virtual bool ShapeChanged() const = 0;
    virtual void RememberShape() = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Rigidbody2D;

    struct Common {
        bool isTrigger = false;
        Vec2 offset{};
        float friction = 0, restitution = 0, density = 0;
        Vec2 scale{};
        bool operator==(const Common&) const = default;
    };
    struct Placement {
        Vec2 origin{};
        float degrees = 0;
        bool operator==(const Placement&) const = default;
    };

    PhysicsWorld& physics() const;
    Common CaptureCommon() const;
    // The pose of this object in the frame of body's object, from local poses only.
    Placement PlacementIn(const Rigidbody2D* body) const;
    // The nearest Rigidbody2D with a body on this object or above. *waiting is set when a nearer
    // one exists that has not made its body yet.
    Rigidbody2D* FindBody(bool* waiting) const;

    // Brings the fixtures in line with the fields and the hierarchy. retarget: look for the body
    // again and compare poses (after moves and hierarchy changes); allowWait: leave a collider
    // without fixtures while the Rigidbody2D it belongs to has not woken yet.
    void Refresh(bool retarget, bool allowWait);
    // The cheap check made before every step: enabled flag, fields, scale, layer.
    void Poll();
    void Rebuild(Rigidbody2D* target, const Common& common, const Placement& placement);
    void Teardown();
    // The object's layer changed: the fixtures carry the new one.
    void Relayer();
    void ClaimListener();
    void ReleaseListener();
    void Unregister();
    int OwnLayer() const;

    bool registered_ = false;  // between OnEnable and OnDisable
    bool built_ = false;       // fixtures match the remembered fields (possibly none: a bad shape)
    bool dirty_ = false;
    size_t listIndex_ = 0;
    Rigidbody2D* attached_ = nullptr;
    b2Body* body_ = nullptr;     // the body holding the fixtures
    b2Body* ownBody_ = nullptr;  // our own static body, when no Rigidbody2D takes us
    FixtureList fixtures_;
    uint32_t owner_ = 0;  // slot in the physics world naming this collider (0: none)
    int layer_ = 0;
    Common common_;
    Placement placement_;
    std::string problem_;
};

}  // namespace engine
