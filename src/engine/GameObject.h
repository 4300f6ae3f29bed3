#pragma once
// Scene objects: name, layer, tag, active flag, parent and children, transform, components.
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/BlockPool.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace engine {

class Component;
class GameObject;
class World;
struct TypeInfo;

// Told when code writes an object's transform, so a physics body can follow (a teleport).
class TransformListener {
public:
    virtual void OnTransformWritten() = 0;
    // An object moved by a body of its own stays where its body is when an ancestor is
    // written: true, with that world pose, while it is so driven.
    virtual bool DrivenPose(Vec2& position, float& degrees) const { return false; }

protected:
    ~TransformListener() = default;
};

// Position (with a depth coordinate), rotation in degrees about the screen axis, scale;
// stored relative to the parent, read and written in world space too.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    Vec2 localPosition() const { return localPosition_; }
    float localRotation() const { return localRotation_; }
    Vec2 localScale() const { return localScale_; }
    float depth() const { return depth_; }
    void SetLocalPosition(Vec2 p);
    void SetLocalRotation(float degrees);
    void SetLocalScale(Vec2 s) { localScale_ = s; }
    void SetDepth(float z) { depth_ = z; }

    Vec2 position() const;
    float rotation() const;
    Vec2 lossyScale() const;
    void SetPosition(Vec2 p);
    void SetRotation(float degrees);

    // Local point → world point, and back.
    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;
    // Directions of the object's local axes in world space (rotation only).
    Vec2 right() const { return Rotate({1, 0}, rotation()); }
    Vec2 up() const { return Rotate({0, 1}, rotation()); }

    Transform* parent() const;

    // Physics writes bodies back without telling listeners.
    void SetWorldPoseFromPhysics(Vec2 p, float degrees);

private:
    friend class GameObject;
    void Written();

    GameObject* owner_;
    Vec2 localPosition_{};
    float localRotation_ = 0;
    Vec2 localScale_{1, 1};
    float depth_ = 0;
};

class GameObject {
public:
    // Its children and components, in lists from the block pool.
    using ChildList = std::vector<GameObject*, detail::PoolAllocator<GameObject*>>;
    using ComponentList = std::vector<std::unique_ptr<Component>, detail::PoolAllocator<std::unique_ptr<Component>>>;

    GameObject(World& world, std::string name);
    ~GameObject();
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { detail::PoolFree(block, size); }
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    int layer = 0;
    std::string tag;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    Handle handle() const { return handle_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    GameObject* parent() const { return parent_; }
    const ChildList& children() const { return children_; }
    GameObject* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Direct child by name, or a path "a/b/c" below this object.
    GameObject* Find(std::string_view path) const;
    void SetParent(GameObject* parent, bool keepWorldPosition = true);
    // Names from the root, joined by '/'.
    std::string Path() const;

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const;  // this object first, then descendants, active or not
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...), typeid(T)));
    }
    // info, when the caller has it, is the registered type of c (saves looking it up by type).
    Component* Attach(std::unique_ptr<Component> c, std::type_index type, const TypeInfo* info = nullptr);
    // Room for n more components (a template copy knows how many it brings).
    void ReserveComponents(size_t n) { components_.reserve(components_.size() + n); }
    const ComponentList& components() const { return components_; }

    bool pendingDestroy() const { return pendingDestroy_; }
    bool survivesLoads() const { return survivesLoads_; }

    TransformListener* transformListener = nullptr;

private:
    friend class World;
    friend class Transform;

    World* world_;
    Handle handle_;
    std::string name_;
    Transform transform_;
    bool activeSelf_ = true;
    bool pendingDestroy_ = false;
    bool survivesLoads_ = false;
    GameObject* parent_ = nullptr;
    size_t slot_ = 0;                // place in the world's list of objects
    unsigned long long order_ = 0;   // creation order
    ChildList children_;
    ComponentList components_;
};

template <class T>
T* GameObject::GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* c : children_)
        if (T* t = c->GetComponentInChildren<T>()) return t;
    return nullptr;
}

}  // namespace engine
