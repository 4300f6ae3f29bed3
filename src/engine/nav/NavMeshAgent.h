#pragma once
// A walker on the scene's navigation mesh. It joins the scene's crowd while active and enabled
// (the crowd keeps agents apart by their radii and steers them round each other), follows the
// path to its destination and moves its object in the plane: through the object's Rigidbody2D
// velocity when it has a moving one, else by writing the object's position. The crowd steps
// once a frame, before the per-frame hooks, so a destination set in a per-frame hook is
// taken up on the next frame.
#include <limits>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace engine {

class NavWorld;
class Rigidbody2D;

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;            // top speed, units per second
    float acceleration = 8.0f;     // units per second², for speeding up and braking alike
    float angularSpeed = 120.0f;   // degrees per second, when it turns the object
    float stoppingDistance = 0;    // stands still this far (along the path) from the destination
    float radius = 0.5f;           // keeps other agents this far from its centre
    bool updateRotation = true;    // turns the object so its local up axis points along its motion
    bool updateUpAxis = true;      // the plane never tilts, so this changes nothing; kept for callers
    bool autoBraking = true;       // slows down over the last two radii; false keeps full speed
    // Stopped agents brake to a stand and stay there, keeping their path, until resumed (Resume()
    // or writing false here). Destinations set meanwhile are kept and taken up on resuming.
    bool isStopped = false;

    // Heads for the nearest point of the mesh within NavWorld::kSearchRange (in x and in y) of
    // target. False, with the destination unchanged, when the mesh has no point that near; false
    // and one logged error when the agent is not active and enabled or the scene has no mesh.
    bool SetDestination(Vec2 target);
    void Stop() { isStopped = true; }
    void Resume() { isStopped = false; }
    // Forgets the destination; the agent brakes to a stand.
    void ResetPath();
    // Moves the agent and its object to the nearest mesh point of position at once, keeping its
    // destination; false when the mesh has no point within reach.
    bool Warp(Vec2 position);

    // The point it is heading for (on the mesh); its position when it has no destination.
    Vec2 destination() const;
    bool hasPath() const { return hasDestination_; }
    // A path request is still waiting in the crowd's queue.
    bool pathPending() const;
    // Along the path to the destination; 0 without a destination, infinite when not on a mesh.
    float remainingDistance() const;
    // The agent's own velocity in the plane (zero when not on a mesh).
    Vec2 velocity() const;
    // Replaces the velocity for the next step (the crowd then steers on from there).
    void SetVelocity(Vec2 v);
    bool isOnNavMesh() const;

    static void Reflect(Type<NavMeshAgent>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavWorld;

    NavWorld& nav() const;
    void ReportOnce(const std::string& what);
    void SetDestinationProperty(Vec2 target);
    [[noreturn]] void RefuseWrite(float);

    // Kept by the NavWorld.
    int crowdIndex_ = -1;          // slot in the crowd; -1 when not on the mesh
    size_t listIndex_ = 0;         // place in the NavWorld's list of agents
    bool registered_ = false;
    bool hasDestination_ = false;
    bool destinationDirty_ = false;  // changed since the crowd last heard of it
    Vec2 wanted_{};                  // as asked for
    Vec2 destination_{};             // the mesh point chosen for it
    unsigned int destinationRef_ = 0;
    Vec2 requested_{};               // the destination of the last full path request
    double requestedAt_ = -std::numeric_limits<double>::infinity();
    Vec2 before_{};                  // position before this frame's crowd step
    bool holding_ = false;           // speed held at zero this step (stopped or arrived)
    bool reported_ = false;          // a failure has been logged
    Rigidbody2D* body_ = nullptr;    // this step's moving body, if any
    bool spreading_ = false;         // has neighbours to keep away from this step
    Vec2 spread_{};                  // the push away from them, a velocity
    Vec2 velBefore_{};               // velocity before this step
    Vec2 push_{};                    // what the push adds to this step's move
};

}  // namespace engine
