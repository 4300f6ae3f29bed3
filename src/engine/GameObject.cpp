/*
 * Keeps scene objects in a tree and works out where each one is and whether it is active. World
 * poses are not stored: a read walks up the parents and combines local values, and a world write
 * is converted back to local ones. Position and rotation writes then pass down the tree, so
 * physics bodies can follow. Changes of active flag or parent compare activity before and after,
 * and tell the World only when it differs.
 */
#include "engine/GameObject.h"

#include "engine/Component.h"
#include "engine/World.h"

namespace engine {

// --- Transform ----------------------------------------------------------------

Transform* Transform::parent() const {
    return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

void Transform::SetLocalPosition(Vec2 p) {
    localPosition_ = p;
    Written();
}

void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    Written();
}

Vec2 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

float Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() + localRotation_ : localRotation_;
}

Vec2 Transform::lossyScale() const {
    const Transform* p = parent();
    if (!p) return localScale_;
    const Vec2 ps = p->lossyScale();
    return {ps.x * localScale_.x, ps.y * localScale_.y};
}

// Scales, then rotates, then moves. With position (10, 0), rotation 180 and scale 2, the local
// point (1, 0) becomes (2, 0), then (-2, 0), then (8, 0).
Vec2 Transform::TransformPoint(Vec2 local) const {
    const Vec2 s = lossyScale();
    return position() + Rotate({local.x * s.x, local.y * s.y}, rotation());
}

Vec2 Transform::InverseTransformPoint(Vec2 world) const {
    const Vec2 s = lossyScale();
    const Vec2 r = Rotate(world - position(), -rotation());
    // An axis scaled to zero cannot be undone, so its coordinate becomes 0 instead of a division
    // by zero.
    return {s.x != 0 ? r.x / s.x : 0, s.y != 0 ? r.y / s.y : 0};
}

void Transform::SetPosition(Vec2 p) {
    const Transform* parentT = parent();
    localPosition_ = parentT ? parentT->InverseTransformPoint(p) : p;
    Written();
}

void Transform::SetRotation(float degrees) {
    const Transform* parentT = parent();
    localRotation_ = parentT ? degrees - parentT->rotation() : degrees;
    Written();
}

// Unlike the other setters this does not call Written, so a body's own pose is not reported back
// to it as a teleport.
void Transform::SetWorldPoseFromPhysics(Vec2 p, float degrees) {
    const Transform* parentT = parent();
    localPosition_ = parentT ? parentT->InverseTransformPoint(p) : p;
    localRotation_ = parentT ? degrees - parentT->rotation() : degrees;
}

namespace {
void NotifyTree(GameObject& o);

// Runs after the ancestor's new values are stored, so a driven pose is converted against the
// ancestor's new place. The object written directly goes to NotifyTree instead and is told even if
// a body drives it.
void NotifyDescendant(GameObject& o) {
    Vec2 p;
    float degrees = 0;
    if (o.transformListener && o.transformListener->DrivenPose(p, degrees)) {
        // A shot fired from the player flies on while the player turns: only the local pose
        // changes, so it and everything below it stay put.
        o.transform().SetWorldPoseFromPhysics(p, degrees);
        return;
    }
    NotifyTree(o);
}

void NotifyTree(GameObject& o) {
    if (o.transformListener) o.transformListener->OnTransformWritten();
    for (GameObject* c : o.children()) NotifyDescendant(*c);
}
}  // namespace

void Transform::Written() { NotifyTree(*owner_); }

// --- GameObject ---------------------------------------------------------------

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

// Defined here because destroying the component list needs the full Component type, which the
// header only declares.
GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active == activeSelf_) return;
    // Under an inactive parent the flag changes but both readings are false, so the World hears
    // nothing until the parent is activated.
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    const bool isActive = activeInHierarchy();
    if (wasActive && !isActive) world_->OnDeactivated(this);
    if (!wasActive && isActive) world_->OnActivated(this);
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        // "a/b" looks for child "a", then for "b" below it. Among children of the same name the
        // first wins, and an empty path gives this object itself.
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : cur->children_)
            if (c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
    if (parent == parent_) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // never a parent of one's own ancestor
    // The world pose has to be read before parent_ changes, since it is computed through the
    // parent.
    const Vec2 pos = transform_.position();
    const float rot = transform_.rotation();
    const bool wasActive = activeInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keepWorldPosition) {
        transform_.SetWorldPoseFromPhysics(pos, rot);
    }
    transform_.Written();
    const bool isActive = activeInHierarchy();
    if (wasActive && !isActive) world_->OnDeactivated(this);
    if (!wasActive && isActive) world_->OnActivated(this);
}

std::string GameObject::Path() const {
    std::string p = name_;
    for (const GameObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
    return p;
}

Component* GameObject::Attach(std::unique_ptr<Component> c, std::type_index type, const TypeInfo* info) {
    Component* raw = c.get();
    // The owner is set before the World is told, so the component can already reach its object and
    // world there.
    raw->object_ = this;
    components_.push_back(std::move(c));
    world_->OnAttached(raw, type, info);
    return raw;
}

}  // namespace engine
