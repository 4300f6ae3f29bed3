#pragma once
// Ref<T>: a reference to a scene object, its transform or one of its components.
// Reading a Ref whose target was destroyed gives nullptr; dereferencing it throws EmptyRefError,
// which the runtime catches around each callback, logs (naming component, object and field)
// and then carries on with the next callback.
#include <stdexcept>
#include <type_traits>

#include "engine/Handle.h"

namespace engine {

class GameObject;
class Transform;
class Component;

class EmptyRefError : public std::runtime_error {
public:
    explicit EmptyRefError(const void* ref) : std::runtime_error("empty reference"), ref_(ref) {}
    const void* ref() const { return ref_; }

private:
    const void* ref_;
};

namespace detail {
GameObject* ResolveObject(Handle h);
Component* ResolveComponent(Handle h);
Handle HandleOf(const GameObject* o);
Handle HandleOf(const Component* c);
Transform* TransformOf(GameObject* o);
GameObject* OwnerOf(const Transform* t);
}  // namespace detail

template <class T>
class Ref {
public:
    using element_type = T;
    static constexpr bool kObjectHandle = std::is_same_v<T, GameObject> || std::is_same_v<T, Transform>;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }

    void Reset(T* target = nullptr) {
        if (!target) {
            handle_ = {};
        } else if constexpr (std::is_same_v<T, Transform>) {
            handle_ = detail::HandleOf(detail::OwnerOf(target));
        } else {
            handle_ = detail::HandleOf(target);
        }
    }
    Ref& operator=(T* target) {
        Reset(target);
        return *this;
    }

    T* get() const {
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::ResolveObject(handle_);
        } else if constexpr (std::is_same_v<T, Transform>) {
            GameObject* o = detail::ResolveObject(handle_);
            return o ? detail::TransformOf(o) : nullptr;
        } else {
            return static_cast<T*>(detail::ResolveComponent(handle_));
        }
    }
    T* operator->() const { return &**this; }
    T& operator*() const {
        T* p = get();
        if (!p) throw EmptyRefError(this);
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

}  // namespace engine
