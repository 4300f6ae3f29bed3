/*
 * Runs one state at a time: entering a state binds its tracks to live objects and writes the pose
 * at time 0, and Advance then fires the events it passes and writes the pose for the new time. An
 * event method may itself change the state or disable the animator, so Enter and OnDisable raise
 * generation_, and FireEvents stops when it has moved. playing_ must be set before Enter, since
 * state_ points into that controller.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Log.h"

namespace engine {

SCHILDWACHT_COMPONENT(Animator);

namespace {
// Used when a field has no quicker setter and its JSON is decoded during play. Names and paths
// pass through without existence checks, as those were made when the file was parsed.
struct RuntimeContext : LoadContext {
    std::string assetRoot;
    void Defer(Fixup) override { throw ReflectError("references cannot be animated"); }
    GameObject* ResolvePath(const std::string&) override { throw ReflectError("references cannot be animated"); }
    std::string ResolveTemplate(const std::string& n) override { return n; }
    std::string ResolveAsset(const std::string& relative) override { return assetRoot + "/" + relative; }
};

const std::string kNoState;
}  // namespace

std::string Animator::Who() const { return "Animator on '" + gameObject().Path() + "'"; }

const std::string& Animator::currentState() const { return state_ ? state_->name : kNoState; }

bool Animator::HasState(const std::string& state) const {
    return controller.controller && controller.controller->Find(state);
}

const AnimationState* Animator::Lookup(const std::string& state) {
    const AnimatorController* c = controller.controller.get();
    const AnimationState* s = c ? c->Find(state) : nullptr;
    if (!s) {
        // Once per name: callers such as an aiming enemy ask for their state every frame.
        if (reported_.insert("state:" + state).second)
            log::Error(Who() + ": no state '" + state + "'" +
                       (c ? " in animations/" + controller.name + ".json" : std::string(" (no animation file set)")));
    }
    return s;
}

void Animator::Play(const std::string& state) {
    const AnimationState* s = Lookup(state);
    // States are compared by address, so the same name in a newly assigned controller counts as
    // another state and starts from 0.
    if (!s || s == state_) return;  // already playing: it runs on
    playing_ = controller.controller;
    Enter(s);
}

void Animator::Restart(const std::string& state) {
    const AnimationState* s = Lookup(state);
    if (!s) return;
    playing_ = controller.controller;
    Enter(s);
}

// Events at time 0 are not fired here; fresh_ makes the next Advance include them.
void Animator::Enter(const AnimationState* state) {
    state_ = state;
    time_ = 0;
    fresh_ = true;
    finished_ = false;
    ++generation_;
    Bind();
    ApplyPose(0);
}

void Animator::OnEnable() {
    // A state chosen by Play before enabling is kept. Find cannot miss here, as the parser rejects
    // a default that is not among the states.
    if (!state_ && controller.controller && !controller.controller->defaultState.empty()) {
        playing_ = controller.controller;
        Enter(controller.controller->Find(controller.controller->defaultState));
    }
}

void Animator::OnDisable() {
    // Coming back starts from the default state again.
    state_ = nullptr;
    playing_.reset();
    bindings_.clear();
    ++generation_;
}

void Animator::Update() { Advance(Time::deltaTime * speed); }

void Animator::Advance(float dt) {
    if (!state_) return;
    const unsigned gen = generation_;
    const AnimationState& s = *state_;
    // A negative step, as from a negative speed, counts as 0, so time does not run backwards.
    dt = std::max(dt, 0.0f);
    // With duration 1, time_ 0.9 and dt 0.3, to is 1.2: events in (0.9, 1] fire, to becomes 0.2,
    // events in [0, 0.2] fire and time_ ends at 0.2. A looping state of duration 0 takes the other
    // branch and finishes at once.
    if (s.loop && s.duration > 0) {
        float from = time_, to = time_ + dt;
        bool include = fresh_;
        fresh_ = false;
        for (int passes = 0;; ++passes) {
            // On false the state has changed or ended, and s may belong to a controller already
            // freed, so nothing more is touched.
            if (!FireEvents(from, std::min(to, s.duration), include)) return;
            if (to < s.duration) {
                time_ = to;
                break;
            }
            // A new pass: its events, those at 0 included, fire once more.
            to -= s.duration;
            from = 0;
            include = true;
            if (passes > 32) {  // a huge step: skip whole passes rather than fire them all
                time_ = std::fmod(to, s.duration);
                break;
            }
        }
    } else if (!finished_) {
        // The step is cut at the end: time_ 0.4, dt 0.3 and duration 0.5 give to = 0.5, which
        // still fires an event placed at 0.5. time_ and finished_ are set after the events, so the
        // called methods see the old values.
        const float from = time_, to = std::min(time_ + dt, s.duration);
        const bool include = fresh_;
        fresh_ = false;
        if (!FireEvents(from, to, include)) return;
        time_ = to;
        finished_ = time_ >= s.duration;
    }
    if (gen == generation_) ApplyPose(time_);
}

bool Animator::FireEvents(float from, float to, bool includeFrom) {
    const unsigned gen = generation_;
    const AnimationState* s = state_;
    for (const AnimationEvent& e : s->events) {
        // The parser sorts events by time, so the first one past to ends the search.
        if (e.time > to) break;
        if (e.time < from || (e.time == from && !includeFrom)) continue;
        Fire(e);
        if (gen != generation_) return false;
    }
    return true;
}

// Returns straight after the call, as the method may have added or removed components and made the
// loop's iterators invalid. A method that throws is logged and still counts as delivered.
void Animator::Fire(const AnimationEvent& e) {
    for (const auto& c : gameObject().components()) {
        if (!c->type() || !c->type()->Method(e.method)) continue;
        Component* target = c.get();
        try {
            CallMethod(*target, e.method, e.args);
        } catch (...) {
            world().LogFailure(target, "animation event", std::current_exception());
        }
        return;
    }
    if (reported_.insert("method:" + e.method).second)
        log::Error(Who() + ": state '" + state_->name + "' event at " + std::to_string(e.time) +
                   " s: no component on the object has a method '" + e.method + "'");
}

// Looks up objects and components once per entered state, so children added later are not picked
// up until the next Enter. A track whose target is missing is marked broken, and the others still
// play.
void Animator::Bind() {
    bindings_.assign(state_->tracks.size(), {});
    for (size_t i = 0; i < state_->tracks.size(); ++i) {
        const AnimationTrack& t = state_->tracks[i];
        Binding& b = bindings_[i];
        GameObject* o = t.objectPath.empty() ? &gameObject() : gameObject().Find(t.objectPath);
        std::string problem;
        if (!o) {
            problem = "no object '" + t.objectPath + "' below it";
        } else if (t.target == AnimationTrack::Target::Field) {
            for (const auto& c : o->components())
                if (c->type() == t.type) b.component = c.get();
            if (!b.component) problem = "no " + t.type->name + " on '" + o->Path() + "'";
        }
        if (!problem.empty()) {
            b.broken = true;
            if (reported_.insert("track:" + t.property).second)
                log::Error(Who() + ": state '" + state_->name + "' track '" + t.property + "': " + problem);
            continue;
        }
        b.object = o;
    }
}

void Animator::ApplyPose(float t) {
    if (!state_) return;
    for (size_t i = 0; i < state_->tracks.size() && i < bindings_.size(); ++i) Write(i, t);
}

void Animator::Write(size_t index, float t) {
    const AnimationTrack& track = state_->tracks[index];
    Binding& b = bindings_[index];
    if (b.broken) return;
    GameObject* o = b.object.get();
    if (!o) return;  // the animated child was destroyed
    float n[4];
    switch (track.target) {
        case AnimationTrack::Target::Position:
            track.SampleInto(t, n);
            o->transform().SetLocalPosition({n[0], n[1]});
            return;
        case AnimationTrack::Target::Rotation:
            track.SampleInto(t, n);
            o->transform().SetLocalRotation(n[0]);
            return;
        case AnimationTrack::Target::Scale:
            track.SampleInto(t, n);
            o->transform().SetLocalScale({n[0], n[1]});
            return;
        case AnimationTrack::Target::Field: break;
    }
    Component* c = b.component.get();
    if (!c) return;
    void* self = track.type->self(c);
    // The quickest way comes first: numbers straight into the field, then the setter decoded at
    // load for the key in force, and last a decode of the JSON value.
    if (track.width > 0 && track.field->setNumbers) {
        track.SampleInto(t, n);
        // A constant track has nothing new to write unless something else changed the field.
        if (track.constant && track.field->holdsNumbers && track.field->holdsNumbers(self, n)) return;
        track.field->setNumbers(self, n);
        return;
    }
    if (!track.assigns.empty()) {
        track.assigns[track.KeyIndex(t)](self);
        return;
    }
    RuntimeContext ctx;
    ctx.assetRoot = world().assetRoot();
    try {
        track.field->read(self, track.Sample(t), ctx);
    } catch (const ReflectError& e) {
        // Skipped until the next Bind, otherwise the same error would be logged every frame.
        b.broken = true;
        log::Error(Who() + ": state '" + state_->name + "' track '" + track.property + "': " + e.what());
    }
}

void Animator::RejectStateWrite(std::string) {
    throw ReflectError("currentState is read-only: call Play to change the state");
}

void Animator::Reflect(Type<Animator>& t) {
    t.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .property("currentState", &Animator::currentState, &Animator::RejectStateWrite);
    t.method("Play", &Animator::Play).method("Restart", &Animator::Restart);
}

}  // namespace engine
