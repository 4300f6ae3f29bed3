#include "engine/nav/NavMeshAgent.h"

#include <DetourCrowd.h>

#include "engine/World.h"
#include "engine/nav/NavWorld.h"
#include "engine/platform/Log.h"

namespace engine {

SCHILDWACHT_COMPONENT(NavMeshAgent);

void NavMeshAgent::Reflect(Type<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .field("updateUpAxis", &NavMeshAgent::updateUpAxis)
        .field("autoBraking", &NavMeshAgent::autoBraking)
        .field("isStopped", &NavMeshAgent::isStopped)
        .property("destination", &NavMeshAgent::destination, &NavMeshAgent::SetDestinationProperty)
        .property("velocity", &NavMeshAgent::velocity, &NavMeshAgent::SetVelocity)
        .property("remainingDistance", &NavMeshAgent::remainingDistance, &NavMeshAgent::RefuseWrite);
    t.method("SetDestination", &NavMeshAgent::SetDestination)
        .method("Stop", &NavMeshAgent::Stop)
        .method("Resume", &NavMeshAgent::Resume)
        .method("ResetPath", &NavMeshAgent::ResetPath)
        .method("Warp", &NavMeshAgent::Warp);
}

NavWorld& NavMeshAgent::nav() const { return world().navigation(); }

void NavMeshAgent::OnEnable() { nav().Register(this); }

void NavMeshAgent::OnDisable() {
    nav().Unregister(this);
    hasDestination_ = false;
    destinationDirty_ = false;
}

// One flag covers all messages, so a call repeated each frame logs once, and a different problem
// on the same agent stays silent after that.
void NavMeshAgent::ReportOnce(const std::string& what) {
    if (reported_) return;
    reported_ = true;
    log::Error("NavMeshAgent on '" + gameObject().Path() + "': " + what);
}

// The scene loader turns a ReflectError into a SceneError that names the field.
void NavMeshAgent::RefuseWrite(float) { throw ReflectError("remainingDistance is read-only"); }

void NavMeshAgent::SetDestinationProperty(Vec2 target) {
    if (!registered_) {
        // Written before the agent is active (a scene file): taken up when it joins a mesh.
        wanted_ = target;
        hasDestination_ = true;
        return;
    }
    SetDestination(target);
}

bool NavMeshAgent::SetDestination(Vec2 target) {
    if (!registered_ || !isActiveAndEnabled()) {
        ReportOnce("SetDestination on an agent that is not active and enabled");
        return false;
    }
    NavWorld& n = nav();
    if (!n.hasMesh()) {
        ReportOnce("SetDestination, but the scene has no navigation mesh");
        return false;
    }
    if (!n.Place(*this)) return false;
    if (hasDestination_ && target == wanted_) return true;  // the same as last frame: nothing new
    Vec2 at;
    unsigned int ref = 0;
    if (!n.NearestShared(target, NavWorld::kSearchRange, &at, &ref)) return false;
    wanted_ = target;
    destination_ = at;
    destinationRef_ = ref;
    hasDestination_ = true;
    destinationDirty_ = true;
    return true;
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    destinationDirty_ = false;
    if (crowdIndex_ >= 0 && nav().crowd_) nav().crowd_->resetMoveTarget(crowdIndex_);
}

bool NavMeshAgent::Warp(Vec2 position) {
    if (!registered_ || !isActiveAndEnabled() || !nav().hasMesh()) {
        ReportOnce("Warp on an agent that is not active and enabled, or in a scene without a navigation mesh");
        return false;
    }
    NavWorld& n = nav();
    Vec2 at;
    // The target is checked before the agent leaves the crowd, so a failed search leaves it where
    // it was. Unplace, move, Place in this order makes the crowd take it up at the new position.
    if (!n.Nearest(position, NavWorld::kSearchRange, &at, nullptr)) return false;
    n.Unplace(*this);
    transform().SetPosition(at);
    return n.Place(*this);
}

Vec2 NavMeshAgent::destination() const {
    if (hasDestination_) return destination_;
    return registered_ ? transform().position() : Vec2{};
}

bool NavMeshAgent::pathPending() const {
    if (!hasDestination_) return false;
    if (destinationDirty_) return true;
    const dtCrowdAgent* ag = crowdIndex_ >= 0 ? nav().CrowdAgent(*this) : nullptr;
    return ag && (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                  ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

// Gives 0 without a destination, but infinity when there is one and no crowd agent to measure
// from, so a check such as remainingDistance <= stoppingDistance does not pass too early.
float NavMeshAgent::remainingDistance() const {
    if (!hasDestination_) return 0;
    dtCrowdAgent* ag = crowdIndex_ >= 0 ? nav().CrowdAgent(*this) : nullptr;
    if (!ag) return std::numeric_limits<float>::infinity();
    return nav().PathLength(*this, *ag);
}

Vec2 NavMeshAgent::velocity() const {
    const dtCrowdAgent* ag = crowdIndex_ >= 0 ? nav().CrowdAgent(*this) : nullptr;
    return ag ? FromRecast(ag->vel) : Vec2{};
}

void NavMeshAgent::SetVelocity(Vec2 v) {
    // Writes straight into the crowd agent's velocity; without a crowd agent the value is dropped.
    dtCrowdAgent* ag = crowdIndex_ >= 0 ? nav().CrowdAgent(*this) : nullptr;
    if (!ag) return;
    ToRecast(v, ag->vel);
}

bool NavMeshAgent::isOnNavMesh() const {
    const dtCrowdAgent* ag = crowdIndex_ >= 0 ? nav().CrowdAgent(*this) : nullptr;
    // An agent crossing an off-mesh connection is in another state and gives false.
    return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
}

}  // namespace engine
