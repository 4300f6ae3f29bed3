#pragma once
// Detour trusts a tile's bytes: its header's counts say how far every array reaches, and the
// polygons, detail meshes and tree nodes index each other without bounds checks. Bytes read
// back from disk are checked here first, so a damaged or crafted tile is refused instead of
// read out of bounds.
#include <cstddef>
#include <string>

namespace engine {

// Empty when DATA is a tile Detour can use as it stands; otherwise what is wrong with it.
// DATA must be aligned as dtAlloc aligns (the arrays are read in place).
std::string CheckNavTileData(const unsigned char* data, std::size_t size);

}  // namespace engine
