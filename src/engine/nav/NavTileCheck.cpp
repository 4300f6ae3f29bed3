#include "engine/nav/NavTileCheck.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {
namespace {

constexpr uint64_t Align4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

bool Finite(const float* v, uint64_t n) {
    for (uint64_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

std::string Num(uint64_t n) { return std::to_string(n); }

}  // namespace

std::string CheckNavTileData(const unsigned char* data, std::size_t size) {
    if (size < sizeof(dtMeshHeader)) return "the mesh data is shorter than a tile header";
    const auto* h = reinterpret_cast<const dtMeshHeader*>(data);
    if (h->magic != DT_NAVMESH_MAGIC) return "the tile header has the wrong magic";
    if (h->version != DT_NAVMESH_VERSION) return "the tile header has version " + std::to_string(h->version);

    struct Count {
        const char* name;
        int value;
    };
    for (const Count& c : {Count{"polyCount", h->polyCount}, Count{"vertCount", h->vertCount},
                           Count{"maxLinkCount", h->maxLinkCount}, Count{"detailMeshCount", h->detailMeshCount},
                           Count{"detailVertCount", h->detailVertCount}, Count{"detailTriCount", h->detailTriCount},
                           Count{"bvNodeCount", h->bvNodeCount}, Count{"offMeshConCount", h->offMeshConCount}})
        if (c.value < 0) return std::string("the tile header's ") + c.name + " is negative";
    // The layout dtCreateNavMeshData writes and dtNavMesh::addTile reads back: each array
    // after the last, each padded to 4 bytes. 64-bit sums cannot overflow with int counts.
    const uint64_t polys = static_cast<uint64_t>(h->polyCount), verts = static_cast<uint64_t>(h->vertCount);
    const uint64_t detailVerts = static_cast<uint64_t>(h->detailVertCount);
    const uint64_t detailTris = static_cast<uint64_t>(h->detailTriCount);
    const uint64_t nodes = static_cast<uint64_t>(h->bvNodeCount), cons = static_cast<uint64_t>(h->offMeshConCount);
    const uint64_t vertsAt = Align4(sizeof(dtMeshHeader));
    const uint64_t polysAt = vertsAt + Align4(sizeof(float) * 3 * verts);
    const uint64_t linksAt = polysAt + Align4(sizeof(dtPoly) * polys);
    const uint64_t detailMeshesAt = linksAt + Align4(sizeof(dtLink) * static_cast<uint64_t>(h->maxLinkCount));
    const uint64_t detailVertsAt =
        detailMeshesAt + Align4(sizeof(dtPolyDetail) * static_cast<uint64_t>(h->detailMeshCount));
    const uint64_t detailTrisAt = detailVertsAt + Align4(sizeof(float) * 3 * detailVerts);
    const uint64_t nodesAt = detailTrisAt + Align4(4 * detailTris);
    const uint64_t consAt = nodesAt + Align4(sizeof(dtBVNode) * nodes);
    const uint64_t end = consAt + Align4(sizeof(dtOffMeshConnection) * cons);
    if (end != size)
        return "the tile header's counts need " + Num(end) + " bytes of mesh data, the entry holds " + Num(size);

    // Off-mesh connections are polygons too, after the ground ones; only ground polygons have
    // detail meshes and tree leaves.
    if (h->polyCount == 0) return "the tile has no polygons";
    if (cons > polys || h->offMeshBase != h->polyCount - h->offMeshConCount)
        return "the tile header's offMeshBase does not match its counts";
    const uint64_t ground = static_cast<uint64_t>(h->offMeshBase);
    if (static_cast<uint64_t>(h->detailMeshCount) != ground)
        return "the tile has " + Num(static_cast<uint64_t>(h->detailMeshCount)) + " detail meshes for " +
               Num(ground) + " polygons";
    if (!Finite(h->bmin, 3) || !Finite(h->bmax, 3) || !std::isfinite(h->bvQuantFactor))
        return "the tile's bounds are not finite numbers";
    if (!Finite(reinterpret_cast<const float*>(data + vertsAt), 3 * verts) ||
        !Finite(reinterpret_cast<const float*>(data + detailVertsAt), 3 * detailVerts))
        return "the tile's vertices are not finite numbers";

    const auto* poly = reinterpret_cast<const dtPoly*>(data + polysAt);
    const auto* detail = reinterpret_cast<const dtPolyDetail*>(data + detailMeshesAt);
    const unsigned char* tris = data + detailTrisAt;
    for (uint64_t i = 0; i < polys; ++i) {
        const dtPoly& p = poly[i];
        const std::string where = "polygon " + Num(i);
        const bool offMesh = i >= ground;
        if (p.getType() != (offMesh ? DT_POLYTYPE_OFFMESH_CONNECTION : DT_POLYTYPE_GROUND))
            return where + " has the wrong type";
        if (offMesh ? p.vertCount != 2 : (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON))
            return where + " has " + Num(p.vertCount) + " corners";
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= verts) return where + " names vertex " + Num(p.verts[j]) + " of " + Num(verts);
            const unsigned n = p.neis[j];
            if (n != 0 && !(n & DT_EXT_LINK) && n - 1 >= ground)
                return where + " names neighbour " + Num(n - 1) + " of " + Num(ground);
        }
        if (offMesh) continue;
        const dtPolyDetail& d = detail[i];
        if (uint64_t{d.vertBase} + d.vertCount > detailVerts || uint64_t{d.triBase} + d.triCount > detailTris)
            return where + "'s detail mesh reaches past the detail arrays";
        // Detour's closest point on a polygon walks the boundary edges of its detail triangles
        // and reads through a null pointer when there are none.
        bool boundary = false;
        for (uint64_t t = d.triBase; t < uint64_t{d.triBase} + d.triCount; ++t) {
            for (int k = 0; k < 3; ++k) {
                if (tris[4 * t + k] >= p.vertCount + d.vertCount)
                    return where + "'s detail triangle " + Num(t) + " names a vertex it does not have";
                if (dtGetDetailTriEdgeFlags(tris[4 * t + 3], k) & DT_DETAIL_EDGE_BOUNDARY) boundary = true;
            }
        }
        if (!boundary) return where + "'s detail mesh has no edge on the polygon's boundary";
    }

    // A leaf names a ground polygon; an inner node that misses skips its subtree, which must
    // end inside the tree.
    const auto* node = reinterpret_cast<const dtBVNode*>(data + nodesAt);
    for (uint64_t n = 0; n < nodes; ++n) {
        const int64_t i = node[n].i;
        if (i >= 0 ? static_cast<uint64_t>(i) >= ground : n + static_cast<uint64_t>(-i) > nodes)
            return "bounding volume node " + Num(n) + " points outside the tile";
    }
    const auto* con = reinterpret_cast<const dtOffMeshConnection*>(data + consAt);
    for (uint64_t c = 0; c < cons; ++c)
        if (con[c].poly != ground + c || !Finite(con[c].pos, 6) || !std::isfinite(con[c].rad))
            return "off-mesh connection " + Num(c) + " does not match its polygon";
    return "";
}

}  // namespace engine
