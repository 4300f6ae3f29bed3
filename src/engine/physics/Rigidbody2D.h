#pragma once
// A 2D physics body on its object. Colliders on the object, and on descendants that have no
// body of their own, become its fixtures. The body is made when the component wakes, at the
// object's pose; after each step it writes its pose back, and code that writes the object's
// transform moves the body there (a teleport that keeps the velocity). A simulated dynamic or
// kinematic body drives its object: writing an ancestor's transform does not move it.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

class b2Body;

namespace engine {

class Collider;
class PhysicsWorld;

enum class BodyType { Dynamic, Kinematic, Static };

// Force: acts over the next physics step only (Box2D clears forces after each step), so one
// push changes the speed by force × step ÷ mass. Impulse: changes the velocity at once by
// impulse ÷ mass.
enum class ForceMode { Force, Impulse };
using ForceMode2D = ForceMode;

// Scene files name body types and force modes by word.
template <>
struct Codec<BodyType> {
    static constexpr const char* name = "body type (\"dynamic\", \"kinematic\" or \"static\")";
    static void Read(const json& v, BodyType& out, LoadContext&);
    static json Write(const BodyType& v);
};

template <>
struct Codec<ForceMode> {
    static constexpr const char* name = "force mode (\"Force\" or \"Impulse\")";
    static void Read(const json& v, ForceMode& out, LoadContext&);
    static json Write(const ForceMode& v);
};

class Rigidbody2D : public Component, public TransformListener {
public:
    // Read when the body is made and again before every step, so they may change at run time.
    BodyType bodyType = BodyType::Dynamic;
    float mass = 1;           // the body's mass, whatever its colliders' sizes and densities
    float linearDrag = 0;     // Box2D linear damping
    float angularDrag = 0.05f;
    bool freezeRotation = false;
    // Continuous collision against other moving bodies. A dynamic bullet whose only collider
    // is one solid circle flies outside Box2D while no dynamic body is near: the physics world
    // moves it and sweeps it against everything else, so it hears of every touch without
    // Box2D's cost (see PhysicsWorld.h).
    bool bullet = false;

    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second, counter-clockwise
    void SetAngularVelocity(float degreesPerSecond);
    float rotation() const;  // degrees
    void SetRotation(float degrees);
    Vec2 position() const;
    void SetPosition(Vec2 p);

    void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
    // Moves the body to p during the next step, sweeping through what lies between.
    void MovePosition(Vec2 p);

    b2Body* body() const { return body_; }

    static void Reflect(Type<Rigidbody2D>& t);

    void OnTransformWritten() override;
    bool DrivenPose(Vec2& position, float& degrees) const override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    struct Applied {
        BodyType bodyType = BodyType::Dynamic;
        float mass = 0, linearDrag = 0, angularDrag = 0;
        bool freezeRotation = false, bullet = false, simulated = false, flies = false;
    };

    PhysicsWorld& physics() const;
    void CreateBody();
    void DestroyBody();
    // Pushes field changes made since the last step into the body.
    void SyncSettings();
    // Explicit mass with an inertia scaled from the colliders' shapes.
    void ApplyMass();
    void BeforeStep(float dt);
    // Ends a MovePosition; true when the pose should be written back.
    bool AfterStep();
    // Simulated and moving by physics: its pose is the body's, whatever its ancestors do.
    bool Drives() const;
    void WritePose();

    b2Body* body_ = nullptr;
    Applied applied_;
    bool simulated_ = false;  // between OnEnable and OnDisable
    bool destroying_ = false;
    bool wasAwake_ = false;   // before the step: a body that falls asleep in it still moved
    // Forces of this step, handed to Box2D before it (or used by the physics world's own
    // flight): a body flying outside Box2D has no force of Box2D's to read.
    Vec2 force_{};
    // The centre of mass and angle at the start of the step: with the pose after it, the
    // body's motion over the step, which flying bullets are swept against.
    Vec2 stepFromCenter_{};
    float stepFromAngle_ = 0;
    size_t listIndex_ = 0;    // place in the physics world's body list
    std::vector<Collider*, detail::PoolAllocator<Collider*>> colliders_;  // fixtures on this body, by their collider

    // Set before the body exists, handed over when it is made.
    Vec2 pendingVelocity_{};
    float pendingAngularVelocity_ = 0;

    bool moveRequested_ = false;
    Vec2 moveTarget_{};
    Vec2 velocityBeforeMove_{};
};

}  // namespace engine
