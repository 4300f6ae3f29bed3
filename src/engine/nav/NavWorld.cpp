#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/World.h"
#include "engine/io/SceneLoader.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/EdgeCollider.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/physics/Rigidbody2D.h"

static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "agents keep polygon refs as unsigned int");

namespace engine {
namespace {

constexpr int kFirstCapacity = 64;
constexpr int kQueryNodes = 2048;
constexpr float kQueryHalfHeight = 1.0f;
// While a full search is under way, a destination that moved less than this from the searched
// one waits for it (the path's end then slides the rest of the way).
constexpr float kRetargetDistance = 1.0f;
constexpr float kSlideTolerance = 0.05f;
// Full searches of one agent are at least this far apart (scaled seconds), and a path that has
// trailed after a moving destination is searched afresh this often.
constexpr double kMinRequestInterval = 0.25;
constexpr double kRefreshInterval = 2.0;
// An object that moved further than this between steps was put somewhere: place it anew.
constexpr float kTeleportDistance = 1.0f;
constexpr float kMinRadius = 0.01f;
constexpr int kMaxPath = 256;
constexpr int kMaxCorners = 32;
constexpr size_t kSharedNearest = 16;
// Agents steer away from their nearest neighbours within kSeparationRangeInRadii of their
// radius; how bugs bunch on their way to the player, and so the bot's runs through the levels,
// hang on that reach. A crowd of up to kDenseCrowd agents (every level's) finds them through
// Detour's own neighbour search, which grows dearer with the crowd's density; a denser crowd
// finds them on the game's grid (NeighbourGrid, Spread) and leaves the crowd only the reach of
// kCrowdReachInRadii, for the overlap push between agents that touch. The switch back comes a
// quarter lower, so a crowd at the mark does not flip every frame.
constexpr float kSeparationRangeInRadii = 8;
constexpr float kSeparationWeight = 2;
constexpr float kCrowdReachInRadii = 2.5f;
constexpr int kDenseCrowd = 128;
constexpr int kSparseAgain = kDenseCrowd * 3 / 4;
constexpr float kGoldenAngle = 2.39996323f;  // radians: pairs on one spot part in directions far apart
constexpr unsigned char kSteering = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO;
constexpr float kOptimizationRangeInRadii = 30;

Vec2 Pos(const dtCrowdAgent& ag) { return FromRecast(ag.npos); }

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

bool Pending(const dtCrowdAgent& ag) {
    return ag.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

void WallOutlines(const GameObject& o, std::vector<std::vector<Vec2>>& out) {
    if (!o.activeInHierarchy() || o.pendingDestroy()) return;
    if (o.layer == NavWorld::kWallLayer) {
        const Transform& t = o.transform();
        for (const auto& c : o.components()) {
            const auto* col = dynamic_cast<const Collider*>(c.get());
            if (!col || !col->enabled || col->isTrigger || col->pendingDestroy()) continue;
            if (const auto* box = dynamic_cast<const BoxCollider*>(col)) {
                const Vec2 h = box->size * 0.5f;
                out.push_back({t.TransformPoint(box->offset + Vec2{-h.x, -h.y}), t.TransformPoint(box->offset + Vec2{h.x, -h.y}),
                               t.TransformPoint(box->offset + Vec2{h.x, h.y}), t.TransformPoint(box->offset + Vec2{-h.x, h.y})});
            } else if (const auto* circle = dynamic_cast<const CircleCollider*>(col)) {
                const Vec2 s = t.lossyScale();
                const float r = circle->radius * std::max(std::abs(s.x), std::abs(s.y));
                out.push_back(GrowConvex({t.TransformPoint(circle->offset)}, r));
            } else if (const auto* poly = dynamic_cast<const PolygonCollider*>(col)) {
                std::vector<Vec2> pts;
                for (Vec2 p : poly->points) pts.push_back(t.TransformPoint(p + poly->offset));
                out.push_back(std::move(pts));
            } else if (const auto* edge = dynamic_cast<const EdgeCollider*>(col)) {
                for (size_t i = 0; i + 1 < edge->points.size(); ++i)
                    out.push_back({t.TransformPoint(edge->points[i] + edge->offset),
                                   t.TransformPoint(edge->points[i + 1] + edge->offset)});
            }
        }
    }
    for (const GameObject* child : o.children()) WallOutlines(*child, out);
}

// The body the agent drives through its velocity; static or missing bodies leave the transform.
Rigidbody2D* MovingBody(const NavMeshAgent& a) {
    Rigidbody2D* b = a.GetComponent<Rigidbody2D>();
    if (!b || !b->isActiveAndEnabled() || b->pendingDestroy() || b->bodyType == BodyType::Static || !b->body())
        return nullptr;
    return b;
}

}  // namespace

void NavWorld::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
void NavWorld::CrowdDeleter::operator()(dtCrowd* c) const { dtFreeCrowd(c); }

NavWorld::NavWorld(World& world) : world_(world), filter_(std::make_unique<dtQueryFilter>()) {}

NavWorld::~NavWorld() { Clear(); }

// --- the mesh ------------------------------------------------------------------------

void NavWorld::Clear() {
    shared_.clear();
    for (NavMeshAgent* a : agents_) a->crowdIndex_ = -1;
    placed_ = 0;
    crowd_.reset();
    query_.reset();
    mesh_.reset();
    polygons_ = 0;
    capacity_ = 0;
    settings_ = NavSettings{};
}

NavWorld::Mesh NavWorld::Prepare(const json& settings, const std::vector<GameObject*>& roots,
                                 const std::string& sceneFile) const {
    Mesh m;
    if (!settings.is_object() || !settings.contains("navigation")) return m;
    m.settings = ReadNavSettings(settings["navigation"], sceneFile);
    std::vector<std::vector<Vec2>> walls;
    for (GameObject* root : roots) WallOutlines(*root, walls);
    NavMeshBuild built = BuildNavMeshCached(m.settings, walls);  // read back when built before
    if (!built.mesh) throw SceneError(sceneFile + ": settings.navigation: " + built.error);
    m.mesh = std::move(built.mesh);
    m.polygons = built.polygons;
    m.query.reset(dtAllocNavMeshQuery());
    if (!m.query || dtStatusFailed(m.query->init(m.mesh.get(), kQueryNodes)))
        throw SceneError(sceneFile + ": settings.navigation: Detour could not set up path queries");
    return m;
}

void NavWorld::Use(Mesh m) {
    Clear();
    if (!m.mesh) return;
    settings_ = std::move(m.settings);
    mesh_ = std::move(m.mesh);
    polygons_ = m.polygons;
    query_ = std::move(m.query);
    int capacity = kFirstCapacity;
    while (capacity < static_cast<int>(agents_.size())) capacity *= 2;
    CreateCrowd(capacity);
    for (NavMeshAgent* a : agents_)
        if (a->isActiveAndEnabled() && !a->pendingDestroy()) Place(*a);
}

void NavWorld::Build(const std::string& sceneFile) { Use(Prepare(world_.sceneSettings(), world_.Roots(), sceneFile)); }

void NavWorld::CreateCrowd(int capacity) {
    crowd_.reset(dtAllocCrowd());
    float maxRadius = std::max(settings_.agentRadius, 0.5f);
    for (NavMeshAgent* a : agents_) maxRadius = std::max(maxRadius, a->radius);
    if (!crowd_ || !crowd_->init(capacity, maxRadius, mesh_.get())) {
        crowd_.reset();
        capacity_ = 0;
        return;
    }
    capacity_ = capacity;
}

void NavWorld::GrowCrowd() {
    struct Moving {
        NavMeshAgent* agent;
        float vel[3];
    };
    std::vector<Moving> moving;
    for (NavMeshAgent* a : agents_) {
        if (a->crowdIndex_ < 0) continue;
        Moving m{a, {}};
        dtVcopy(m.vel, CrowdAgent(*a)->vel);
        moving.push_back(m);
        a->crowdIndex_ = -1;
    }
    placed_ = 0;
    CreateCrowd(capacity_ * 2);
    for (Moving& m : moving)
        if (Place(*m.agent)) dtVcopy(CrowdAgent(*m.agent)->vel, m.vel);
}

int NavWorld::agentsOnMesh() const { return placed_; }

bool NavWorld::Nearest(Vec2 p, float range, Vec2* out, unsigned int* ref) const {
    if (!query_) return false;
    ++nearestQueries_;
    float center[3], nearest[3];
    ToRecast(p, center);
    const float ext[3] = {range, kQueryHalfHeight, range};
    dtPolyRef r = 0;
    if (dtStatusFailed(query_->findNearestPoly(center, ext, filter_.get(), &r, nearest)) || !r) return false;
    if (out) *out = FromRecast(nearest);
    if (ref) *ref = r;
    return true;
}

bool NavWorld::NearestShared(Vec2 p, float range, Vec2* out, unsigned int* ref) {
    for (const SharedNearest& s : shared_) {
        if (s.p.x != p.x || s.p.y != p.y || s.range != range) continue;
        if (s.found) {
            if (out) *out = s.at;
            if (ref) *ref = s.ref;
        }
        return s.found;
    }
    SharedNearest s;
    s.p = p;
    s.range = range;
    s.found = Nearest(p, range, &s.at, &s.ref);
    // A handful of targets a frame at most; past that, a linear look-up is no saving.
    if (shared_.size() < kSharedNearest) shared_.push_back(s);
    if (s.found) {
        if (out) *out = s.at;
        if (ref) *ref = s.ref;
    }
    return s.found;
}

bool NavWorld::NearestPoint(Vec2 p, Vec2* out, float range) const { return Nearest(p, range, out, nullptr); }

std::vector<Vec2> NavWorld::FindPath(Vec2 from, Vec2 to) const {
    std::vector<Vec2> out;
    Vec2 a, b;
    unsigned int ra = 0, rb = 0;
    if (!Nearest(from, kSearchRange, &a, &ra) || !Nearest(to, kSearchRange, &b, &rb)) return out;
    float pa[3], pb[3];
    ToRecast(a, pa);
    ToRecast(b, pb);
    dtPolyRef path[kMaxPath];
    int n = 0;
    if (dtStatusFailed(query_->findPath(ra, rb, pa, pb, filter_.get(), path, &n, kMaxPath)) || n == 0 ||
        path[n - 1] != rb)
        return out;
    float corners[kMaxPath * 3];
    int nc = 0;
    if (dtStatusFailed(query_->findStraightPath(pa, pb, path, n, corners, nullptr, nullptr, &nc, kMaxPath))) return out;
    for (int i = 0; i < nc; ++i) out.push_back(FromRecast(&corners[i * 3]));
    return out;
}

// --- agents ------------------------------------------------------------------------------

dtCrowdAgent* NavWorld::CrowdAgent(const NavMeshAgent& a) const {
    if (!crowd_ || a.crowdIndex_ < 0) return nullptr;
    return crowd_->getEditableAgent(a.crowdIndex_);
}

void NavWorld::Register(NavMeshAgent* a) {
    if (a->registered_) return;
    a->registered_ = true;
    a->listIndex_ = agents_.size();
    agents_.push_back(a);
    if (mesh_) Place(*a);
}

void NavWorld::Unregister(NavMeshAgent* a) {
    if (!a->registered_) return;
    Unplace(*a);
    NavMeshAgent* last = agents_.back();
    agents_[a->listIndex_] = last;
    last->listIndex_ = a->listIndex_;
    agents_.pop_back();
    a->registered_ = false;
}

bool NavWorld::Place(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0) return true;
    if (!crowd_) return false;
    const Vec2 p = a.transform().position();
    Vec2 at;
    unsigned int ref = 0;
    if (!Nearest(p, kSearchRange, &at, &ref)) {
        a.ReportOnce("no navigation mesh within " + Num(kSearchRange) + " units of (" + Num(p.x) + ", " +
                     Num(p.y) + ")");
        return false;
    }
    if (placed_ >= capacity_) GrowCrowd();
    if (!crowd_) return false;
    dtCrowdAgentParams params{};
    params.radius = std::max(a.radius, kMinRadius);
    params.height = 1;
    params.maxAcceleration = std::max(a.acceleration, 0.0f);
    params.maxSpeed = a.isStopped ? 0.0f : std::max(a.speed, 0.0f);
    params.pathOptimizationRange = params.radius * kOptimizationRangeInRadii;
    // No velocity-sampling avoidance: it keeps a radius from the mesh's edge, which already
    // keeps the clearance, so agents could not reach destinations on it. Separation and the
    // crowd's overlap push keep agents apart. No visibility shortcut either: it casts a ray for
    // every agent every step, and in the game's rooms, open floors with a few walls, it never
    // shortened a path the corridor's own straightening had not (every level plays the same
    // without it); the topology pass, a few agents a second, does change paths and stays.
    params.separationWeight = kSeparationWeight;
    Reach(params);
    params.userData = &a;
    float pos[3];
    ToRecast(at, pos);
    const int idx = crowd_->addAgent(pos, &params);
    if (idx < 0) {
        a.ReportOnce("the crowd has no room");
        return false;
    }
    a.crowdIndex_ = idx;
    ++placed_;
    a.reported_ = false;
    a.before_ = at;
    if (a.hasDestination_) {
        // A new mesh or a new place: find the destination's mesh point again and search afresh.
        if (Nearest(a.wanted_, kSearchRange, &a.destination_, &a.destinationRef_)) {
            a.destinationDirty_ = true;
            a.requestedAt_ = -std::numeric_limits<double>::infinity();
        } else {
            a.hasDestination_ = false;
        }
    }
    return true;
}

void NavWorld::Unplace(NavMeshAgent& a) {
    if (a.crowdIndex_ < 0) return;
    if (crowd_) crowd_->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
    --placed_;
    // The body would otherwise coast on at the last walking speed.
    if (Rigidbody2D* b = MovingBody(a)) b->SetVelocity({});
}

// --- the step -----------------------------------------------------------------------------

void NavWorld::Step(float dt) {
    shared_.clear();
    if (!crowd_ || !(dt > 0)) return;
    clock_ += dt;
    dense_ = placed_ >= (dense_ ? kSparseAgain : kDenseCrowd);
    spreaders_.clear();
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent& a = *agents_[i];
        a.push_ = {};
        if (!a.isActiveAndEnabled() || a.pendingDestroy()) {
            Unplace(a);
            continue;
        }
        if (!Place(a)) continue;
        a.body_ = MovingBody(a);
        FollowObject(a, *CrowdAgent(a));
        dtCrowdAgent* ag = CrowdAgent(a);
        if (!ag) continue;
        if (!a.isStopped) ApplyDestination(a, *ag);
        ApplyParameters(a, *ag);
        a.before_ = Pos(*ag);
        if (dense_ && ag->state == DT_CROWDAGENT_STATE_WALKING) spreaders_.push_back(&a);
    }
    SpreadBefore();
    crowd_->update(dt, nullptr);
    for (NavMeshAgent* a : spreaders_) {
        dtCrowdAgent* ag = CrowdAgent(*a);
        if (ag) SpreadAfter(*a, *ag, dt);
    }
    for (NavMeshAgent* a : agents_) {
        dtCrowdAgent* ag = CrowdAgent(*a);
        if (!ag || !a->isActiveAndEnabled()) continue;
        if (!a->autoBraking) KeepSpeed(*a, *ag, dt);
        MoveObject(*a, *ag, dt);
    }
}

void NavWorld::Reach(dtCrowdAgentParams& p) const {
    if (dense_) {
        p.collisionQueryRange = p.radius * kCrowdReachInRadii;
        p.updateFlags = kSteering;
    } else {
        p.collisionQueryRange = p.radius * kSeparationRangeInRadii;
        p.updateFlags = kSteering | DT_CROWD_SEPARATION;
    }
}

void NavWorld::SpreadBefore() {
    spreadAt_.clear();
    float widest = 0;
    for (NavMeshAgent* a : spreaders_) {
        const dtCrowdAgent& ag = *CrowdAgent(*a);
        spreadAt_.push_back(Pos(ag));
        widest = std::max(widest, ag.params.radius * kSeparationRangeInRadii);
    }
    grid_.Build(spreadAt_, widest);
    NeighbourGrid::Neighbour near[DT_CROWDAGENT_MAX_NEIGHBOURS];
    for (size_t i = 0; i < spreaders_.size(); ++i) {
        NavMeshAgent& a = *spreaders_[i];
        const dtCrowdAgent& ag = *CrowdAgent(a);
        a.spread_ = {};
        a.spreading_ = false;
        a.velBefore_ = FromRecast(ag.vel);
        const float range = ag.params.radius * kSeparationRangeInRadii, inverseRange = 1.0f / range;
        const int n = grid_.Nearest(static_cast<int>(i), range, near, DT_CROWDAGENT_MAX_NEIGHBOURS);
        // Away from each neighbour, the more the nearer, averaged over the neighbours.
        Vec2 away{};
        float w = 0;
        for (int k = 0; k < n; ++k) {
            const size_t j = static_cast<size_t>(near[k].index);
            if (near[k].distSqr < 0.00001f) {
                // On the very same spot, where the crowd's own push has no way to part them
                // once they stand (it goes by their velocities): the two go opposite ways along
                // a direction of their own.
                const float turn = kGoldenAngle * static_cast<float>(std::min(i, j));
                away += Vec2{std::cos(turn), std::sin(turn)} * (i < j ? kSeparationWeight : -kSeparationWeight);
                w += 1;
                continue;
            }
            const Vec2 diff = spreadAt_[i] - spreadAt_[j];
            const float dist = std::sqrt(near[k].distSqr);
            const float weight = kSeparationWeight * (1.0f - (dist * inverseRange) * (dist * inverseRange));
            away += diff * (weight / dist);
            w += 1;
        }
        if (w > 0) {
            a.spread_ = away * (1 / w);
            a.spreading_ = true;
        }
    }
}

void NavWorld::SpreadAfter(NavMeshAgent& a, dtCrowdAgent& ag, float dt) {
    if (!a.spreading_ || ag.state != DT_CROWDAGENT_STATE_WALKING || ag.targetState == DT_CROWDAGENT_TARGET_NONE) return;
    // The step the crowd would have taken had the spread been part of the velocity it steered
    // for: the same speed limit, the same acceleration limit from the velocity it started with.
    Vec2 want = FromRecast(ag.dvel) + a.spread_;
    const float speedSqr = want.SqrLength(), desiredSqr = ag.desiredSpeed * ag.desiredSpeed;
    if (speedSqr > desiredSqr) want = want * (desiredSqr / speedSqr);
    Vec2 change = want - a.velBefore_;
    const float maxChange = ag.params.maxAcceleration * dt;
    if (change.Length() > maxChange) change = change * (maxChange / change.Length());
    Vec2 vel = a.velBefore_ + change;
    if (vel.Length() <= 0.0001f) vel = {};
    const Vec2 stepped = dtVlen(ag.vel) > 0.0001f ? FromRecast(ag.vel) : Vec2{};
    // The object takes the difference; the corridor follows it at the next step.
    a.push_ = (vel - stepped) * dt;
    ToRecast(vel, ag.vel);
}

void NavWorld::FollowObject(NavMeshAgent& a, dtCrowdAgent& ag) {
    // The object may have been pushed by its body's contacts or moved by code since the last step.
    const Vec2 p = a.transform().position();
    const float d2 = (p - Pos(ag)).SqrLength();
    if (ag.state == DT_CROWDAGENT_STATE_INVALID || d2 > kTeleportDistance * kTeleportDistance) {
        Unplace(a);
        Place(a);
        return;
    }
    if (d2 < 1e-10f) return;
    float np[3];
    ToRecast(p, np);
    ag.corridor.movePosition(np, query_.get(), filter_.get());
    dtVcopy(ag.npos, ag.corridor.getPos());
}

void NavWorld::ApplyDestination(NavMeshAgent& a, dtCrowdAgent& ag) {
    if (!a.destinationDirty_ || ag.state != DT_CROWDAGENT_STATE_WALKING) return;
    float target[3];
    ToRecast(a.destination_, target);
    const float drift = Vec2::Distance(a.destination_, a.requested_);
    const double sinceRequest = clock_ - a.requestedAt_;
    if (ag.targetState == DT_CROWDAGENT_TARGET_VALID && sinceRequest < kRefreshInterval) {
        // Slide the corridor's end along the mesh to the new destination instead of searching
        // again; it fails when a wall stands between the old end and the new one.
        const bool slid = ag.corridor.moveTargetPosition(target, query_.get(), filter_.get());
        ag.targetRef = ag.corridor.getLastPoly();
        dtVcopy(ag.targetPos, ag.corridor.getTarget());
        if (slid && dtVdist2D(ag.corridor.getTarget(), target) < kSlideTolerance) {
            a.destinationDirty_ = false;
            return;
        }
    }
    // The search under way is near enough: slide its end once it has landed.
    if (Pending(ag) && drift < kRetargetDistance) return;
    // Leave the queue to others for a while; an unreachable destination waits longest.
    if (sinceRequest < (ag.partial ? kRefreshInterval : kMinRequestInterval)) return;
    crowd_->requestMoveTarget(a.crowdIndex_, a.destinationRef_, target);
    a.requested_ = a.destination_;
    a.requestedAt_ = clock_;
    a.destinationDirty_ = false;
}

void NavWorld::ApplyParameters(NavMeshAgent& a, dtCrowdAgent& ag) {
    bool holding = a.isStopped;
    if (!holding && a.hasDestination_ && a.stoppingDistance > 0) {
        // Braking starts early enough to come to a stand at the stopping distance; once standing
        // it stays put until the destination is a little further off.
        float reach = a.stoppingDistance;
        const float v = dtVlen(ag.vel);
        if (a.autoBraking && a.acceleration > 0) reach += v * v / (2 * a.acceleration);
        if (a.holding_) reach += 0.1f;
        if (Vec2::Distance(Pos(ag), a.destination_) <= reach) holding = PathLength(a, ag) <= reach;
    }
    a.holding_ = holding;

    dtCrowdAgentParams p = ag.params;
    p.radius = std::max(a.radius, kMinRadius);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = holding ? 0.0f : std::max(a.speed, 0.0f);
    p.pathOptimizationRange = p.radius * kOptimizationRangeInRadii;
    Reach(p);
    if (p.radius != ag.params.radius || p.maxAcceleration != ag.params.maxAcceleration ||
        p.maxSpeed != ag.params.maxSpeed || p.updateFlags != ag.params.updateFlags ||
        p.collisionQueryRange != ag.params.collisionQueryRange)
        crowd_->updateAgentParameters(a.crowdIndex_, &p);
}

float NavWorld::PathLength(const NavMeshAgent& a, dtCrowdAgent& ag) const {
    float corners[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef polys[kMaxCorners];
    const int n = ag.corridor.findCorners(corners, flags, polys, kMaxCorners, query_.get(), filter_.get());
    float length = 0;
    const float* at = ag.npos;
    for (int i = 0; i < n; ++i) {
        length += dtVdist2D(at, &corners[i * 3]);
        at = &corners[i * 3];
    }
    if (n == 0 || !(flags[n - 1] & DT_STRAIGHTPATH_END)) length += dtVdist2D(at, ag.corridor.getTarget());
    // Until the corridor reaches the destination (a search under way, a target not yet slid to).
    return length + Vec2::Distance(FromRecast(ag.corridor.getTarget()), a.destination_);
}

void NavWorld::KeepSpeed(NavMeshAgent& a, dtCrowdAgent& ag, float dt) {
    // The crowd brakes over the last two radii before the end of a path; without braking the
    // agent keeps its speed, only shortening the last step so that it lands on the end.
    if (a.holding_ || ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.ncorners == 0 ||
        !(ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END))
        return;
    const float speed = dtVlen(ag.vel);
    float dir[3];
    dtVsub(dir, &ag.cornerVerts[0], ag.npos);
    dir[1] = 0;
    const float toCorner = dtVlen(dir);
    if (speed < 1e-4f || toCorner < 1e-4f) return;
    dtVscale(dir, dir, 1 / toCorner);
    if (dtVdot(dir, ag.vel) < 0.7f * speed) return;  // turning or pushed aside: the crowd's own steering
    float left = 0;
    const float* at = ag.npos;
    for (int i = 0; i < ag.ncorners; ++i) {
        left += dtVdist2D(at, &ag.cornerVerts[i * 3]);
        at = &ag.cornerVerts[i * 3];
    }
    const float want = std::min(std::max(a.speed, 0.0f), left / dt);
    float moved = 0;
    if (speed < want) {
        moved = std::min((want - speed) * dt, toCorner);
        float np[3];
        dtVmad(np, ag.npos, dir, moved);
        ag.corridor.movePosition(np, query_.get(), filter_.get());
        dtVcopy(ag.npos, ag.corridor.getPos());
    }
    // Next step's move stays within what is left of the path.
    const float v = std::min(std::max(speed, want), std::max(left - moved, 0.0f) / dt);
    dtVscale(ag.vel, dir, v);
}

void NavWorld::MoveObject(NavMeshAgent& a, dtCrowdAgent& ag, float dt) {
    Vec2 now = Pos(ag);
    if (a.push_.SqrLength() > 0) now += a.push_;
    const Vec2 moved = now - a.before_;
    if (a.body_) {
        a.body_->SetVelocity(moved / dt);
    } else if (moved.SqrLength() > 1e-12f) {
        a.transform().SetPosition(now);
    }
    if (!a.updateRotation) return;
    const Vec2 v = FromRecast(ag.vel);
    if (v.SqrLength() < 1e-4f) return;
    // The object's local up axis turns towards the direction of travel.
    const float current = a.transform().rotation();
    const float delta = std::remainder(AngleOf(v) - 90.0f - current, 360.0f);
    const float step = std::max(a.angularSpeed, 0.0f) * dt;
    a.transform().SetRotation(current + Clamp(delta, -step, step));
}

}  // namespace engine
