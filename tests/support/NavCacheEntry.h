#pragma once
// The navigation mesh cache entry's layout, for tests and the fuzz harness that edit real entries:
// magic (8 bytes), key length (u64), key, polygons (i32), tile length (u64), Detour tile,
// FNV-1a 64 checksum of everything before it (u64).
#include <DetourNavMesh.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

// Where the Detour tile starts in ENTRY (0 when the entry is too short to say).
inline std::size_t NavEntryTileOffset(const std::string& entry) {
    uint64_t keyLength = 0;
    if (entry.size() < 16) return 0;
    std::memcpy(&keyLength, entry.data() + 8, sizeof keyLength);
    const uint64_t at = 16 + keyLength + 4 + 8;
    return at + sizeof(dtMeshHeader) <= entry.size() ? static_cast<std::size_t>(at) : 0;
}

// Writes the checksum a sound entry of these bytes would carry over its last 8 bytes, so an edit
// reaches the checks behind the checksum.
inline void ResealNavEntry(std::string& entry) {
    if (entry.size() < 8) return;
    uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i + 8 < entry.size(); ++i) {
        h ^= static_cast<unsigned char>(entry[i]);
        h *= 1099511628211ull;
    }
    std::memcpy(entry.data() + entry.size() - 8, &h, sizeof h);
}

// The tile header inside ENTRY, edited in place (copy in, change, copy back).
template <class Edit>
void EditNavEntryHeader(std::string& entry, Edit edit) {
    const std::size_t at = NavEntryTileOffset(entry);
    if (at == 0) return;
    dtMeshHeader h;
    std::memcpy(&h, entry.data() + at, sizeof h);
    edit(h);
    std::memcpy(entry.data() + at, &h, sizeof h);
}

}  // namespace testing_support
