#pragma once
// Built meshes kept between runs in the user's cache folder ($XDG_CACHE_HOME/schildwacht, else
// ~/.cache/schildwacht), so a level load reads its mesh instead of building it again. An entry is
// keyed by the build's whole input (walkable area, agent radius, cell size, every wall's outline)
// and a format version, all stored in the entry and compared whole on reading. An entry is
// trusted only when its checksum matches and its tile passes CheckNavTileData; one that does not
// (damaged, cut short, unreadable, a folder in its place) is logged in one error line, deleted
// and built afresh. Writes go through ReplaceFileSafely, so a crash or a run at the same time
// never leaves half an entry.
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/nav/NavMeshBuilder.h"

namespace engine {

// BuildNavMesh through the cache.
NavMeshBuild BuildNavMeshCached(const NavSettings& settings, const std::vector<std::vector<Vec2>>& walls);

// The folder in use: the environment's unless set here (an empty string turns the cache off).
void SetNavMeshCacheDir(std::optional<std::string> dir);
std::string NavMeshCacheDir();

}  // namespace engine
