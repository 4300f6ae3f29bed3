#pragma once
// Base of every component. Hooks, in the order the runtime calls them:
//   Awake        once, when the object is first active in the hierarchy (load, copy, activation)
//   OnEnable     after Awake, and each time the object becomes active in the hierarchy again
//   OnDisable    each time the object stops being active in the hierarchy (and before OnDestroy)
//   Start        once, before the component's first Update
//   FixedUpdate  every physics step;  OnCollisionEnter / OnTriggerEnter after the step
//   Update       every frame, in creation order
//   OnDestroy    when the object (or the component) is destroyed, if it was awoken
#include <cstdint>
#include <string>
#include <typeindex>

#include "engine/BlockPool.h"
#include "engine/GameObject.h"
#include "engine/Handle.h"
#include "engine/Routine.h"

namespace engine {

class Collider;
struct TypeInfo;

// The other side of a contact or trigger.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    GameObject* gameObject = nullptr;
    int layer = 0;
    std::string tag;
    Vec2 point{};
    Vec2 normal{};
};

class Component {
public:
    virtual ~Component() = default;
    // Every component type's memory comes from the block pool (the virtual destructor hands the
    // most derived type's size back).
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { detail::PoolFree(block, size); }

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const { return object_->transform(); }
    World& world() const { return object_->world(); }
    Handle handle() const { return handle_; }
    const TypeInfo* type() const { return type_; }
    const char* TypeName() const;

    bool enabled = true;
    bool isActiveAndEnabled() const { return enabled && object_->activeInHierarchy(); }
    // Marked by Destroy; it goes at the end of the frame.
    bool pendingDestroy() const { return pendingDestroy_; }

    template <class T>
    T* GetComponent() const { return object_->GetComponent<T>(); }

    // Runs the routine now up to its first wait; it belongs to this component from then on.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(const Collision&) {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class World;

    GameObject* object_ = nullptr;
    Handle handle_;
    const TypeInfo* type_ = nullptr;
    std::type_index typeIndex_ = typeid(Component);
    bool awoken_ = false;
    bool started_ = false;
    bool enabledInWorld_ = false;  // OnEnable called and OnDisable not since
    bool pendingDestroy_ = false;
    bool updates_ = true;       // has an Update of its own (or is of a type not registered)
    bool fixedUpdates_ = true;  // ... a FixedUpdate
    unsigned long long order_ = 0;  // creation order
    size_t slot_ = 0;               // place in the world's list of components
    size_t typeSlot_ = 0;           // ... and in the list of its type
    uint32_t firstRoutine_ = ~0u;   // head of its chain of routines
};

}  // namespace engine
