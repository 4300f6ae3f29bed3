#pragma once
// The navigation of one world: the loaded scene's mesh (built when the scene loads, from its
// navigation setting and its wall colliders) and the crowd of agents walking on it.
//
// Walls are the enabled, non-trigger box, circle, polygon and edge colliders on layer 6 of the
// objects active when the scene has loaded, where they stand then. A door that slides away later
// stays a wall at its starting place; one that slides in later was never a wall. Agents keep to
// the mesh either way, and the door's own collider still stops bodies.
//
// The crowd steps once a frame, before the per-frame hooks (World::Frame calls Step). A target
// that moves each frame only slides the end of each agent's path along the mesh; a full path
// search goes through the crowd's budgeted queue only when a wall stands between the path's old
// end and the new target, and every two seconds to straighten a path that has trailed after a
// moving target. One agent asks for a full search at most four times a second.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavSettings.h"
#include "engine/nav/NeighbourGrid.h"

class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;
struct dtCrowdAgent;
struct dtCrowdAgentParams;

namespace engine {

class NavMeshAgent;
class GameObject;
class World;

class NavWorld {
public:
    // How far (in x and in y) a destination, a new agent or a warp may lie off the mesh.
    static constexpr float kSearchRange = 2.0f;
    static constexpr int kWallLayer = 6;

    explicit NavWorld(World& world);
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Builds the mesh of the scene just loaded, from the world's scene settings and its walls.
    // A scene without a navigation setting gets no mesh; a setting that is wrong, or leaves no
    // walkable polygons, throws SceneError naming sceneFile. Active agents join the new crowd.
    void Build(const std::string& sceneFile);

    // A mesh built but not yet in use, so a scene load can fail before it touches the running one.
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const;
    };
    struct Mesh {
        NavSettings settings;
        NavMeshPtr mesh;  // null: the scene has no navigation setting
        int polygons = 0;
        std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    };
    // The mesh from a scene's settings and the walls below roots; throws SceneError like Build.
    Mesh Prepare(const nlohmann::json& settings, const std::vector<GameObject*>& roots,
                 const std::string& sceneFile) const;
    // Drops the current mesh and crowd and takes this one; active agents join it.
    void Use(Mesh mesh);
    // Drops the mesh; agents stay registered and join the next mesh.
    void Clear();

    // One crowd step of dt scaled seconds; nothing moves when dt is 0 (paused).
    void Step(float dt);

    bool hasMesh() const { return mesh_ != nullptr; }
    const NavSettings& settings() const { return settings_; }
    int polygonCount() const { return polygons_; }
    int crowdCapacity() const { return capacity_; }
    int agentsOnMesh() const;
    // Nearest-point queries put to Detour so far, for tests and benchmarks.
    size_t nearestQueries() const { return nearestQueries_; }
    // The Detour mesh itself (null without one), for measuring bare Detour on the same floor.
    const dtNavMesh* detourMesh() const { return mesh_.get(); }

    // The nearest mesh point within range (in x and in y) of p.
    bool NearestPoint(Vec2 p, Vec2* out, float range = kSearchRange) const;
    // The corners of the shortest path between the mesh points nearest to from and to, both
    // ends included; empty when either has no mesh point in reach or no path joins them.
    std::vector<Vec2> FindPath(Vec2 from, Vec2 to) const;

private:
    friend class NavMeshAgent;

    void Register(NavMeshAgent* a);
    void Unregister(NavMeshAgent* a);
    // Puts the agent on the crowd at the mesh point nearest to its object; false when off the mesh.
    bool Place(NavMeshAgent& a);
    void Unplace(NavMeshAgent& a);
    bool Nearest(Vec2 p, float range, Vec2* out, unsigned int* ref) const;
    // Nearest, answered once a frame for each point: every agent chasing one target asks for
    // the same point, and the answer for a point hangs on nothing but the mesh.
    bool NearestShared(Vec2 p, float range, Vec2* out, unsigned int* ref);
    void CreateCrowd(int capacity);
    void GrowCrowd();
    dtCrowdAgent* CrowdAgent(const NavMeshAgent& a) const;

    // Step parts, per agent.
    void FollowObject(NavMeshAgent& a, dtCrowdAgent& ag);
    void ApplyDestination(NavMeshAgent& a, dtCrowdAgent& ag);
    void ApplyParameters(NavMeshAgent& a, dtCrowdAgent& ag);
    void KeepSpeed(NavMeshAgent& a, dtCrowdAgent& ag, float dt);
    void MoveObject(NavMeshAgent& a, dtCrowdAgent& ag, float dt);
    // The neighbour reach and steering of an agent, for a sparse or a dense crowd.
    void Reach(dtCrowdAgentParams& p) const;
    // A dense crowd's separation: each walking agent's push away from its neighbours, found
    // before the crowd steps, then added to the velocity the crowd stepped with.
    void SpreadBefore();
    void SpreadAfter(NavMeshAgent& a, dtCrowdAgent& ag, float dt);
    float PathLength(const NavMeshAgent& a, dtCrowdAgent& ag) const;

    World& world_;
    NavSettings settings_;
    NavMeshPtr mesh_;
    int polygons_ = 0;
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const;
    };
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::unique_ptr<dtQueryFilter> filter_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    int capacity_ = 0;
    int placed_ = 0;
    double clock_ = 0;  // scaled seconds of crowd steps
    std::vector<NavMeshAgent*> agents_;
    struct SharedNearest {
        Vec2 p;
        float range = 0;
        bool found = false;
        Vec2 at;
        unsigned int ref = 0;
    };
    bool dense_ = false;                    // separation on the game's grid
    std::vector<NavMeshAgent*> spreaders_;  // this step's walking agents, when dense
    std::vector<Vec2> spreadAt_;            // and where they stood
    NeighbourGrid grid_;
    std::vector<SharedNearest> shared_;  // this frame's answers; emptied by Step and with the mesh
    mutable size_t nearestQueries_ = 0;
};

}  // namespace engine
