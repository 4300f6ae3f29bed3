#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A change to these constants or the build steps needs a new kFormat in NavMeshCache.cpp.
// The ground is flat at height 0: a thin slab of voxels is all Recast needs in y.
constexpr float kCellHeight = 0.1f;
constexpr float kSlabHalfHeight = 0.5f;
constexpr int kWalkableHeightCells = 3;  // Recast's lower limit; nothing stands above the ground
constexpr int kWalkableClimbCells = 1;
// Islands smaller than this (square units) are dropped; smaller regions merge into neighbours.
constexpr float kMinIslandArea = 0.25f;
constexpr float kMergeRegionArea = 4.0f;
constexpr float kMaxEdgeLength = 12.0f;      // world units; longer mesh edges are split
constexpr float kMaxSimplifyErrorCells = 1.3f;
constexpr int kCircleSides = 12;
constexpr float kDetailSampleDistance = 2.0f;

template <class T, void (*Free)(T*)>
struct RecastFree {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, RecastFree<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, RecastFree<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, RecastFree<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, RecastFree<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, RecastFree<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Andrew's monotone chain; counter-clockwise, collinear points dropped.
std::vector<Vec2> ConvexHull(std::vector<Vec2> p) {
    std::sort(p.begin(), p.end(), [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    std::vector<Vec2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

}  // namespace

void NavMeshDeleter::operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }

std::vector<Vec2> GrowConvex(const std::vector<Vec2>& points, float r) {
    if (r <= 0) return ConvexHull(points);
    // A polygon whose edges touch the circle contains it: its corners sit at r / cos(π / n).
    const float reach = r / std::cos(kPi / kCircleSides);
    std::vector<Vec2> grown;
    grown.reserve(points.size() * kCircleSides);
    for (Vec2 p : points)
        for (int k = 0; k < kCircleSides; ++k) {
            const float a = 2 * kPi * (static_cast<float>(k) + 0.5f) / kCircleSides;
            grown.push_back({p.x + reach * std::cos(a), p.y + reach * std::sin(a)});
        }
    return ConvexHull(grown);
}

NavMeshBuild BuildNavMesh(const NavSettings& s, const std::vector<std::vector<Vec2>>& walls) {
    NavMeshBuild result;
    rcContext ctx(false);

    std::vector<float> verts;
    std::vector<int> tris;
    for (const auto& shape : s.areas) {
        const int base = static_cast<int>(verts.size() / 3);
        for (Vec2 p : shape) verts.insert(verts.end(), {p.x, 0.0f, p.y});
        for (int i : TriangulatePolygon(shape)) tris.push_back(base + i);
    }
    const int nverts = static_cast<int>(verts.size() / 3);
    const int ntris = static_cast<int>(tris.size() / 3);
    if (ntris == 0) {
        result.error = "the walkable area has no ground triangles";
        return result;
    }
    std::vector<unsigned char> triAreas(static_cast<size_t>(ntris), RC_WALKABLE_AREA);

    float bmin[3], bmax[3];
    rcCalcBounds(verts.data(), nverts, bmin, bmax);
    bmin[1] = -kSlabHalfHeight;
    bmax[1] = kSlabHalfHeight;
    int width = 0, height = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &width, &height);
    const int radiusCells = static_cast<int>(std::ceil(s.agentRadius / s.cellSize - 1e-4f));

    Heightfield hf(rcAllocHeightfield());
    CompactHeightfield chf(rcAllocCompactHeightfield());
    ContourSet cset(rcAllocContourSet());
    PolyMesh pmesh(rcAllocPolyMesh());
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!hf || !chf || !cset || !pmesh || !dmesh) {
        result.error = "out of memory";
        return result;
    }
    if (!rcCreateHeightfield(&ctx, *hf, width, height, bmin, bmax, s.cellSize, kCellHeight) ||
        !rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), triAreas.data(), ntris, *hf,
                              kWalkableClimbCells) ||
        !rcBuildCompactHeightfield(&ctx, kWalkableHeightCells, kWalkableClimbCells, *hf, *chf)) {
        result.error = "the walkable area could not be rasterised";
        return result;
    }
    // The rim first (only the area's own edge is there to erode), then the walls, already grown:
    // eroding after them would grow them twice.
    if (radiusCells > 0 && !rcErodeWalkableArea(&ctx, radiusCells, *chf)) {
        result.error = "the walkable area could not be eroded by the agent radius";
        return result;
    }
    // Grown by at least a cell so a wall thinner than a cell still cuts the mesh.
    const float grow = std::max(s.agentRadius, s.cellSize);
    for (const auto& wall : walls) {
        const std::vector<Vec2> footprint = GrowConvex(wall, grow);
        if (footprint.size() < 3) continue;
        std::vector<float> fv;
        for (Vec2 p : footprint) fv.insert(fv.end(), {p.x, 0.0f, p.y});
        rcMarkConvexPolyArea(&ctx, fv.data(), static_cast<int>(footprint.size()), -kSlabHalfHeight,
                             kSlabHalfHeight, RC_NULL_AREA, *chf);
    }

    const float cellArea = s.cellSize * s.cellSize;
    const int minRegion = std::max(1, static_cast<int>(kMinIslandArea / cellArea));
    const int mergeRegion = std::max(minRegion, static_cast<int>(kMergeRegionArea / cellArea));
    const int maxEdgeCells = static_cast<int>(kMaxEdgeLength / s.cellSize);
    if (!rcBuildDistanceField(&ctx, *chf) || !rcBuildRegions(&ctx, *chf, 0, minRegion, mergeRegion) ||
        !rcBuildContours(&ctx, *chf, kMaxSimplifyErrorCells, maxEdgeCells, *cset) ||
        !rcBuildPolyMesh(&ctx, *cset, DT_VERTS_PER_POLYGON, *pmesh)) {
        result.error = "Recast could not build polygons from the walkable area";
        return result;
    }
    if (pmesh->npolys == 0) {
        result.error =
            "no walkable polygons: the walls and the agent radius leave nothing of the walkable area";
        return result;
    }
    // The ground is flat, so sparse height samples lose nothing; no samples at all (distance 0)
    // trips a fault in Recast's hull triangulation.
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, kDetailSampleDistance, kCellHeight, *dmesh)) {
        result.error = "Recast could not build the detail mesh";
        return result;
    }
    for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = 1;  // every polygon walkable

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    p.walkableHeight = kWalkableHeightCells * kCellHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = kWalkableClimbCells * kCellHeight;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = s.cellSize;
    p.ch = kCellHeight;
    p.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&p, &data, &dataSize)) {
        result.error = "Detour could not take the mesh (" + std::to_string(pmesh->nverts) +
                       " vertices, at most 65535): use a larger cellSize";
        return result;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        result.error = "Detour could not set up the mesh";
        return result;
    }
    result.mesh = std::move(mesh);
    result.polygons = pmesh->npolys;
    return result;
}

}  // namespace engine
