/*
 * Connects components to their World for routines, and stores in a suspended routine's promise
 * when it may go on: Wait adds its seconds to the current time, NextFrame adds nothing.
 */
#include "engine/Component.h"

#include "engine/Reflection.h"
#include "engine/World.h"

namespace engine {

const char* Component::TypeName() const { return type_ ? type_->name.c_str() : "Component"; }

void Component::StartRoutine(Routine routine) { world().StartRoutine(this, std::move(routine)); }

void Component::StopAllRoutines() { world().StopRoutines(this); }

void Wait::await_suspend(Routine::Handle h) const noexcept {
    h.promise().wakeAt = Time::time + static_cast<double>(seconds);
    h.promise().waitFrame = Time::frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    // The wake time is already reached when stored, so the frame number is what tells this frame
    // from the next.
    h.promise().wakeAt = Time::time;
    h.promise().waitFrame = Time::frameCount;
}

namespace detail {

GameObject* ResolveObject(Handle h);
// Null is allowed here and gives an empty Handle.
Handle HandleOf(const GameObject* o) { return o ? o->handle() : Handle{}; }
Handle HandleOf(const Component* c) { return c ? c->handle() : Handle{}; }
Transform* TransformOf(GameObject* o) { return &o->transform(); }
GameObject* OwnerOf(const Transform* t) { return &t->gameObject(); }

}  // namespace detail
}  // namespace engine
