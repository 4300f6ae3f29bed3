#pragma once
// The Recast build of one scene's mesh: ground triangles of the walkable area, its rim eroded by
// the agent radius, wall footprints grown by that radius cut out, then one Detour tile.
// The plane maps to Recast's ground: the game's (x, y) is Recast's (x, 0, y), y up.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/nav/NavSettings.h"

class dtNavMesh;

namespace engine {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

struct NavMeshBuild {
    NavMeshPtr mesh;     // null when the build failed
    int polygons = 0;
    std::string error;   // why there is no mesh
};

// walls: the outline points of each wall in the plane; their convex hull is what blocks.
NavMeshBuild BuildNavMesh(const NavSettings& settings, const std::vector<std::vector<Vec2>>& walls);

// The convex hull of points grown by r on every side (each corner's circle replaced by a polygon
// that contains it), counter-clockwise. A single point grows into a disc, a segment into a capsule.
std::vector<Vec2> GrowConvex(const std::vector<Vec2>& points, float r);

inline void ToRecast(Vec2 p, float out[3]) {
    out[0] = p.x;
    out[1] = 0;
    out[2] = p.y;
}
inline Vec2 FromRecast(const float* p) { return {p[0], p[2]}; }

}  // namespace engine
