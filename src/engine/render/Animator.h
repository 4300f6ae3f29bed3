#pragma once
// Plays named states of an animation file (animations/NAME.json, see AnimatorController.h)
// on its object: tracks write properties each frame, events call methods by name. Time is
// scaled game time, so a paused game holds every animation.
//
// Play(name) of the state already playing lets it run on; Restart(name) starts it again from
// its beginning. A finished state that does not loop holds its last frame. The file's default state starts whenever the animator becomes
// active again.
#include <set>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/render/AnimatorController.h"

namespace engine {

template <class T>
class Type;

class Animator : public Component {
public:
    AnimationRef controller;
    float speed = 1;

    void Play(const std::string& state);
    void Restart(const std::string& state);
    const std::string& currentState() const;
    float stateTime() const { return time_; }
    bool stateFinished() const { return finished_; }
    bool HasState(const std::string& state) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Moves the current state on by dt seconds (Update passes the scaled frame time × speed).
    void Advance(float dt);

    static void Reflect(Type<Animator>& t);

private:
    struct Binding {
        Ref<GameObject> object;
        Ref<Component> component;
        bool broken = false;  // reported once; skipped from then on
    };

    // The named state of the controller, or null (reported once per name).
    const AnimationState* Lookup(const std::string& state);
    void Enter(const AnimationState* state);
    void Bind();
    void ApplyPose(float t);
    void Write(size_t index, float t);
    // Events in (from, to], or [from, to] on a pass's first step. False when one changed state.
    bool FireEvents(float from, float to, bool includeFrom);
    void Fire(const AnimationEvent& e);
    std::string Who() const;
    void RejectStateWrite(std::string);

    std::shared_ptr<const AnimatorController> playing_;  // keeps state_ alive if the field changes
    const AnimationState* state_ = nullptr;
    float time_ = 0;
    bool fresh_ = false;  // nothing of this pass has run yet
    bool finished_ = false;
    unsigned generation_ = 0;
    std::vector<Binding, detail::PoolAllocator<Binding>> bindings_;  // pooled: every new bug binds
    std::set<std::string> reported_;  // missing event receivers, logged once each
};

}  // namespace engine
