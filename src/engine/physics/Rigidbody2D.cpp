#include "engine/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cctype>

#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

SCHILDWACHT_COMPONENT(Rigidbody2D);

namespace {

constexpr float kMinMass = 1e-4f;
// Inertia per unit of mass when the colliders give none (no shapes, or zero densities): a
// disc of radius 0.5.
constexpr float kFallbackInertiaPerMass = 0.5f * 0.5f * 0.5f;

Vec2 V2(b2Vec2 v) { return {v.x, v.y}; }

b2BodyType ToB2(BodyType t) {
    switch (t) {
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// --- codecs ----------------------------------------------------------------------------

void Codec<BodyType>::Read(const json& v, BodyType& out, LoadContext&) {
    if (v.is_string()) {
        // Matching ignores case, so "Static" loads too; the error below quotes the text as it was
        // written.
        const std::string s = Lower(v.get<std::string>());
        if (s == "dynamic") out = BodyType::Dynamic;
        else if (s == "kinematic") out = BodyType::Kinematic;
        else if (s == "static") out = BodyType::Static;
        else throw ReflectError("expected \"dynamic\", \"kinematic\" or \"static\", got \"" + v.get<std::string>() + "\"");
        return;
    }
    // Numbers follow the declaration order of the enum, so 1 loads as Kinematic. Reordering
    // BodyType would change what such scenes mean.
    if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 2) {
        out = static_cast<BodyType>(v.get<int>());
        return;
    }
    throw ReflectError("expected a body type \"dynamic\", \"kinematic\" or \"static\", got " + JsonTypeName(v));
}

// Writes the lower-case words that Read accepts, so a saved value loads back as the same type.
json Codec<BodyType>::Write(const BodyType& v) {
    switch (v) {
        case BodyType::Kinematic: return "kinematic";
        case BodyType::Static: return "static";
        default: return "dynamic";
    }
}

void Codec<ForceMode>::Read(const json& v, ForceMode& out, LoadContext&) {
    if (v.is_string()) {
        const std::string s = Lower(v.get<std::string>());
        if (s == "force") out = ForceMode::Force;
        else if (s == "impulse") out = ForceMode::Impulse;
        else throw ReflectError("expected \"Force\" or \"Impulse\", got \"" + v.get<std::string>() + "\"");
        return;
    }
    // As with body types, the number is the enum's position: 0 is Force, 1 is Impulse.
    if (v.is_number_integer() && (v.get<int>() == 0 || v.get<int>() == 1)) {
        out = static_cast<ForceMode>(v.get<int>());
        return;
    }
    throw ReflectError("expected a force mode \"Force\" or \"Impulse\", got " + JsonTypeName(v));
}

json Codec<ForceMode>::Write(const ForceMode& v) { return v == ForceMode::Impulse ? "Impulse" : "Force"; }

void Rigidbody2D::Reflect(Type<Rigidbody2D>& t) {
    // The first six are plain fields that SyncSettings picks up later. The properties go through
    // their setters, so a velocity set before the body exists lands in pendingVelocity_.
    t.field("bodyType", &Rigidbody2D::bodyType)
        .field("mass", &Rigidbody2D::mass)
        .field("linearDrag", &Rigidbody2D::linearDrag)
        .field("angularDrag", &Rigidbody2D::angularDrag)
        .field("freezeRotation", &Rigidbody2D::freezeRotation)
        .field("bullet", &Rigidbody2D::bullet)
        .property("velocity", &Rigidbody2D::velocity, &Rigidbody2D::SetVelocity)
        .property("angularVelocity", &Rigidbody2D::angularVelocity, &Rigidbody2D::SetAngularVelocity)
        .property("rotation", &Rigidbody2D::rotation, &Rigidbody2D::SetRotation)
        .property("position", &Rigidbody2D::position, &Rigidbody2D::SetPosition)
        .method("AddForce", &Rigidbody2D::AddForce)
        .method("MovePosition", &Rigidbody2D::MovePosition);
}

// --- life ------------------------------------------------------------------------------

PhysicsWorld& Rigidbody2D::physics() const { return world().physics(); }

void Rigidbody2D::Awake() { CreateBody(); }

void Rigidbody2D::OnEnable() {
    // The flag is set before the sync, because SyncSettings derives the body's enabled state from
    // it.
    simulated_ = true;
    SyncSettings();
}

void Rigidbody2D::OnDisable() {
    simulated_ = false;
    SyncSettings();
}

void Rigidbody2D::OnDestroy() { DestroyBody(); }

void Rigidbody2D::CreateBody() {
    if (body_) return;
    PhysicsWorld& pw = physics();
    b2BodyDef def;
    def.type = ToB2(bodyType);
    def.position = B2(transform().position());
    def.angle = transform().rotation() * kDeg2Rad;
    def.linearDamping = std::max(0.0f, linearDrag);
    def.angularDamping = std::max(0.0f, angularDrag);
    def.fixedRotation = freezeRotation;
    def.bullet = bullet;
    def.enabled = false;  // OnEnable follows at once
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    if (bodyType != BodyType::Static) {
        def.linearVelocity = B2(pendingVelocity_);
        def.angularVelocity = pendingAngularVelocity_ * kDeg2Rad;
    }
    body_ = pw.b2_.CreateBody(&def);
    applied_ = {bodyType, mass, linearDrag, angularDrag, freezeRotation, bullet, false};
    pw.AddBody(this);
    gameObject().transformListener = this;

    // Colliders that woke first (listed before us, or on children) move onto this body.
    pw.Adopt(this);
    ApplyMass();
    pendingVelocity_ = {};
    pendingAngularVelocity_ = 0;
}

void Rigidbody2D::DestroyBody() {
    if (!body_) return;
    PhysicsWorld& pw = physics();
    destroying_ = true;
    // The colliders lose their fixtures with the body; those that live on look for another.
    decltype(colliders_) orphans;
    // The loop walks a local list, so a change to colliders_ during Teardown cannot disturb it.
    orphans.swap(colliders_);
    for (Collider* c : orphans) {
        c->Teardown();
        if (c->registered_) pw.MarkDirty(c);
    }
    // Box2D frees a body's remaining fixtures with it, so the colliders are torn down before this
    // call.
    pw.b2_.DestroyBody(body_);
    body_ = nullptr;
    pw.RemoveBody(this);
    // Cleared only if it is still this body, so a listener installed since then is kept.
    if (gameObject().transformListener == this) gameObject().transformListener = nullptr;
    destroying_ = false;
}

// --- settings --------------------------------------------------------------------------

void Rigidbody2D::SyncSettings() {
    if (!body_) return;
    bool massChanged = mass != applied_.mass;
    if (bodyType != applied_.bodyType) {
        body_->SetType(ToB2(bodyType));
        applied_.bodyType = bodyType;
        massChanged = true;
    }
    if (freezeRotation != applied_.freezeRotation) {
        body_->SetFixedRotation(freezeRotation);
        applied_.freezeRotation = freezeRotation;
        massChanged = true;
    }
    if (linearDrag != applied_.linearDrag) {
        body_->SetLinearDamping(std::max(0.0f, linearDrag));
        applied_.linearDrag = linearDrag;
    }
    if (angularDrag != applied_.angularDrag) {
        body_->SetAngularDamping(std::max(0.0f, angularDrag));
        applied_.angularDrag = angularDrag;
    }
    if (bullet != applied_.bullet) {
        body_->SetBullet(bullet);
        applied_.bullet = bullet;
        // Two bullets meet outside Box2D: the contacts this body has, or lacks, are decided anew.
        for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
    }
    const bool simulate = simulated_ && enabled;
    // A flying bullet keeps its body out of Box2D's world: no proxies, contacts or island.
    const bool flies = simulate && physics().FliesOutside(*this);
    if (simulate != applied_.simulated || flies != applied_.flies) {
        body_->SetEnabled(simulate && !flies);
        if (simulate && body_->GetType() != b2_staticBody) body_->SetAwake(true);
        applied_.simulated = simulate;
        applied_.flies = flies;
    }
    if (massChanged) ApplyMass();
}

void Rigidbody2D::ApplyMass() {
    applied_.mass = mass;
    // Only dynamic bodies carry mass. A later switch to Dynamic comes back here, because a type
    // change sets massChanged.
    if (!body_ || body_->GetType() != b2_dynamicBody) return;
    // Box2D's mass from the shapes' densities gives the centre and the spread of the inertia;
    // the mass itself is ours.
    body_->ResetMassData();
    b2MassData shapes;
    body_->GetMassData(&shapes);
    // Box2D would turn a mass of zero or less into 1; the floor keeps such a body very light
    // instead.
    const float m = std::max(mass, kMinMass);
    const float c2 = b2Dot(shapes.center, shapes.center);
    // GetMassData reports the inertia about the body origin; subtracting mass times squared
    // distance leaves the part about the centre of mass. That part is scaled by the ratio of
    // masses, or replaced by the disc's when the shapes give none, as with frozen rotation.
    const float centralInertia = shapes.I - shapes.mass * c2;
    float inertia = shapes.mass > 0 && centralInertia > 0 ? centralInertia * (m / shapes.mass)
                                                            : m * kFallbackInertiaPerMass;
    // Box2D takes the inertia about the body origin and asserts that the central part it
    // gets back is positive: keep that part well above float rounding of m·c².
    inertia = std::max(inertia, 1e-5f * m * c2);
    b2MassData md;
    md.mass = m;
    md.center = shapes.center;
    // Moves the inertia back to the body origin. A 2x2 box of density 1 centred at (1, 0) has mass
    // 4 and central inertia 2.667; for mass 2 that becomes 1.333, and md.I is 1.333 + 2 * 1 =
    // 3.333.
    md.I = inertia + m * c2;
    body_->SetMassData(&md);
}

// --- state -----------------------------------------------------------------------------

Vec2 Rigidbody2D::velocity() const { return body_ ? V2(body_->GetLinearVelocity()) : pendingVelocity_; }

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (body_) body_->SetLinearVelocity(B2(v));
    else pendingVelocity_ = v;
}

float Rigidbody2D::angularVelocity() const {
    return body_ ? body_->GetAngularVelocity() * kRad2Deg : pendingAngularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (body_) body_->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
    else pendingAngularVelocity_ = degreesPerSecond;
}

// Box2D does not wrap angles: a body that turns freely twice from 0 reads 720.
float Rigidbody2D::rotation() const { return body_ ? body_->GetAngle() * kRad2Deg : transform().rotation(); }

// Through the transform, so the object, the body and its children agree at once.
void Rigidbody2D::SetRotation(float degrees) { transform().SetRotation(degrees); }

Vec2 Rigidbody2D::position() const { return body_ ? V2(body_->GetPosition()) : transform().position(); }

void Rigidbody2D::SetPosition(Vec2 p) { transform().SetPosition(p); }

void Rigidbody2D::AddForce(Vec2 force, ForceMode mode) {
    if (mode == ForceMode::Force) {
        force_ += force;  // acts in the next step (BeforeStep)
        return;
    }
    if (!body_) {
        pendingVelocity_ += force / std::max(mass, kMinMass);
        return;
    }
    SyncSettings();  // a mass set this frame counts already
    body_->ApplyLinearImpulseToCenter(B2(force), true);
}

void Rigidbody2D::MovePosition(Vec2 p) {
    // Only records the request; a second call before the step replaces the target.
    moveRequested_ = true;
    moveTarget_ = p;
}

void Rigidbody2D::OnTransformWritten() {
    if (!body_) return;
    body_->SetTransform(B2(transform().position()), transform().rotation() * kDeg2Rad);
    // SetTransform does not wake a sleeping body, which could then hang in the air at its new
    // place.
    if (body_->GetType() != b2_staticBody) body_->SetAwake(true);
}

bool Rigidbody2D::DrivenPose(Vec2& p, float& degrees) const {
    // On false the outputs stay untouched, so the caller must check the result.
    if (!Drives()) return false;
    p = V2(body_->GetPosition());
    degrees = body_->GetAngle() * kRad2Deg;
    return true;
}

// Tests the bodyType field, not the Box2D type, so a change to Static counts even before
// SyncSettings runs.
bool Rigidbody2D::Drives() const { return body_ && simulated_ && enabled && bodyType != BodyType::Static; }

// --- the step --------------------------------------------------------------------------

void Rigidbody2D::BeforeStep(float dt) {
    SyncSettings();
    if (force_ != Vec2{} && !applied_.flies) body_->ApplyForceToCenter(B2(force_), true);
    if (!applied_.flies) force_ = {};  // the flight uses and clears its own
    if (moveRequested_) {
        if (body_->GetType() == b2_staticBody) {
            moveRequested_ = false;
            transform().SetPosition(moveTarget_);
        } else {
            // The velocity that arrives in one step, swept like any motion; the body's own
            // velocity comes back after the step.
            velocityBeforeMove_ = V2(body_->GetLinearVelocity());
            body_->SetLinearVelocity(B2((moveTarget_ - V2(body_->GetPosition())) / dt));
            body_->SetAwake(true);
        }
    }
    wasAwake_ = body_->IsAwake();
    stepFromCenter_ = V2(body_->GetWorldCenter());
    stepFromAngle_ = body_->GetAngle();
}

bool Rigidbody2D::AfterStep() {
    if (moveRequested_) {
        moveRequested_ = false;
        body_->SetLinearVelocity(B2(velocityBeforeMove_));
    }
    if (applied_.flies) return true;
    return body_->IsEnabled() && body_->GetType() != b2_staticBody && (wasAwake_ || body_->IsAwake());
}

void Rigidbody2D::WritePose() {
    transform().SetWorldPoseFromPhysics(V2(body_->GetPosition()), body_->GetAngle() * kRad2Deg);
}

}  // namespace engine
