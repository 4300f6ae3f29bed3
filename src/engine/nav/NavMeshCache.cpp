#include "engine/nav/NavMeshCache.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/nav/NavTileCheck.h"
#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Bump when the build (its constants, its steps) or the entry layout changes.
constexpr uint32_t kFormat = 2;
constexpr char kMagic[8] = {'S', 'W', 'N', 'A', 'V', 'M', 'S', 'H'};
// Far above any scene's mesh; a longer file or length is damage, not a mesh to read in.
constexpr uint64_t kMaxEntryBytes = uint64_t{1} << 30;

// An unset optional means "ask the environment", while a set but empty string means "no cache", so
// the two must stay distinct.
std::optional<std::string>& Override() {
    static std::optional<std::string> dir;
    return dir;
}

// Copies the value's bytes in the machine's own order. T must be a plain type without padding;
// counts are cast to fixed widths so that Read can take them back by size.
template <class T>
void Put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The whole input of a build, as bytes.
std::string Key(const NavSettings& s, const std::vector<std::vector<Vec2>>& walls) {
    std::string k;
    Put(k, kFormat);
    Put(k, static_cast<uint32_t>(DT_NAVMESH_VERSION));
    Put(k, s.agentRadius);
    Put(k, s.cellSize);
    // Counts go before the points so that grouping is part of the key: shapes of 3 and 4 points
    // differ from shapes of 4 and 3 with the same coordinates.
    auto shapes = [&k](const std::vector<std::vector<Vec2>>& list) {
        Put(k, static_cast<uint64_t>(list.size()));
        for (const auto& shape : list) {
            Put(k, static_cast<uint64_t>(shape.size()));
            for (Vec2 p : shape) {
                Put(k, p.x);
                Put(k, p.y);
            }
        }
    };
    shapes(s.areas);
    shapes(walls);
    return k;
}

uint64_t Fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

fs::path EntryPath(const std::string& dir, const std::string& key) {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(Fnv1a(key)));
    return fs::path(dir) / name;
}

// A readable entry's bytes, or nullopt and why not.
std::optional<std::string> ReadEntry(const fs::path& file, std::string& why) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (st.type() == fs::file_type::not_found) return std::nullopt;  // not built before: no fault
    if (ec) {
        why = "it cannot be looked at: " + ec.message();
        return std::nullopt;
    }
    if (fs::is_directory(st)) {
        why = "it is a folder, not a file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(st)) {
        why = "it is not a regular file";
        return std::nullopt;
    }
    const uintmax_t size = fs::file_size(file, ec);
    if (!ec && size > kMaxEntryBytes) {
        why = "it holds " + std::to_string(size) + " bytes, more than any mesh";
        return std::nullopt;
    }
    errno = 0;
    std::optional<std::string> bytes = platform::ReadWholeFile(file);
    if (!bytes) why = std::string("it cannot be read: ") + (errno ? std::strerror(errno) : "input error");
    return bytes;
}

// The mesh in an entry's bytes; no mesh and why when they are not a sound entry for KEY.
NavMeshBuild Decode(const std::string& bytes, const std::string& key, std::string& why) {
    NavMeshBuild none;
    const size_t size = bytes.size();
    size_t at = 0;
    auto take = [&](void* to, size_t n) {
        if (size - at < n) return false;
        std::memcpy(to, bytes.data() + at, n);
        at += n;
        return true;
    };
    auto cutShort = [&](uint64_t needed) {
        why = "it is cut short: " + std::to_string(size) + " of " + std::to_string(needed) + " bytes";
        return NavMeshBuild{};
    };
    char magic[sizeof kMagic];
    if (!take(magic, sizeof magic)) return cutShort(sizeof magic);
    if (std::memcmp(magic, kMagic, sizeof magic) != 0) {
        why = "wrong magic: not a navigation mesh cache entry";
        return none;
    }
    uint64_t keyLength = 0, dataLength = 0;
    int32_t polygons = 0;
    auto impossible = [&](const char* what) {
        why = std::string("impossible ") + what + " length";
        return NavMeshBuild{};
    };
    if (!take(&keyLength, sizeof keyLength)) return cutShort(at + sizeof keyLength);
    if (keyLength > kMaxEntryBytes) return impossible("key");
    const size_t dataLengthAt = at + keyLength + sizeof polygons;
    if (size < dataLengthAt + sizeof dataLength) return cutShort(dataLengthAt + sizeof dataLength);
    std::memcpy(&dataLength, bytes.data() + dataLengthAt, sizeof dataLength);
    if (dataLength < sizeof(dtMeshHeader) || dataLength > kMaxEntryBytes) return impossible("mesh data");
    const uint64_t whole = dataLengthAt + sizeof dataLength + dataLength + sizeof(uint64_t);
    if (size < whole) return cutShort(whole);
    if (size > whole) {
        why = std::to_string(size - whole) + " bytes past the entry's end";
        return none;
    }
    uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + size - sizeof stored, sizeof stored);
    if (stored != Fnv1a(std::string_view(bytes).substr(0, size - sizeof stored))) {
        why = "checksum mismatch: the file is damaged";
        return none;
    }
    if (keyLength != key.size() || bytes.compare(at, keyLength, key) != 0) {
        why = "it holds the mesh of another build";
        return none;
    }
    at += keyLength;
    take(&polygons, sizeof polygons);
    at += sizeof dataLength;
    // dtAlloc's alignment: Detour reads the arrays in place.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(dataLength), DT_ALLOC_PERM));
    if (!data) {
        why = "out of memory";
        return none;
    }
    std::memcpy(data, bytes.data() + at, dataLength);
    why = CheckNavTileData(data, dataLength);
    if (why.empty() && polygons != reinterpret_cast<const dtMeshHeader*>(data)->polyCount)
        why = "the polygon count does not match the tile's";
    if (!why.empty()) {
        dtFree(data);
        return none;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, static_cast<int>(dataLength), DT_TILE_FREE_DATA))) {
        dtFree(data);
        why = "Detour refused the tile";
        return none;
    }
    NavMeshBuild b;
    b.mesh = std::move(mesh);
    b.polygons = polygons;
    return b;
}

// Empty when written; otherwise why not.
std::string Write(const fs::path& file, const std::string& key, const NavMeshBuild& b) {
    const dtNavMesh* mesh = b.mesh.get();
    const dtMeshTile* tile = mesh->getTile(0);
    if (!tile || !tile->data || tile->dataSize <= 0) return "the mesh has no tile";
    std::string out(kMagic, sizeof kMagic);
    Put(out, static_cast<uint64_t>(key.size()));
    out += key;
    Put(out, static_cast<int32_t>(b.polygons));
    Put(out, static_cast<uint64_t>(tile->dataSize));
    out.append(reinterpret_cast<const char*>(tile->data), static_cast<size_t>(tile->dataSize));
    Put(out, Fnv1a(out));
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();
    platform::RemoveStaleTemporaries(file);
    std::string error;
    if (!platform::ReplaceFileSafely(file, out, error)) return error;
    return "";
}

}  // namespace

void SetNavMeshCacheDir(std::optional<std::string> dir) { Override() = std::move(dir); }

std::string NavMeshCacheDir() {
    if (Override()) return *Override();
    // Relative or empty values are skipped, and with no usable variable the empty result switches
    // caching off.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') return std::string(x) + "/schildwacht";
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::string(home) + "/.cache/schildwacht";
    return "";
}

NavMeshBuild BuildNavMeshCached(const NavSettings& settings, const std::vector<std::vector<Vec2>>& walls) {
    const std::string dir = NavMeshCacheDir();
    if (dir.empty()) return BuildNavMesh(settings, walls);
    const std::string key = Key(settings, walls);
    const fs::path file = EntryPath(dir, key);
    std::string why;
    if (const std::optional<std::string> bytes = ReadEntry(file, why)) {
        if (NavMeshBuild hit = Decode(*bytes, key, why); hit.mesh) return hit;
    }
    // A bad entry goes before the build, so a build that fails leaves no bad entry behind.
    std::string aftermath;
    if (!why.empty()) {
        std::error_code ec;
        fs::remove_all(file, ec);
        if (ec) aftermath = "; it could not be deleted: " + ec.message();
    }
    NavMeshBuild built = BuildNavMesh(settings, walls);
    if (built.mesh) {
        const std::string error = Write(file, key, built);
        if (!error.empty() && aftermath.empty()) aftermath = "; the new mesh could not be stored: " + error;
    }
    // One line per bad entry, once its replacement is known: the cache is only a shortcut,
    // so a fresh entry that cannot be stored is no fault of the level.
    if (!why.empty())
        log::Error("Navigation mesh cache entry " + file.string() + " is unusable (" + why + "); " +
                   (built.mesh ? "built afresh" : "deleted") + aftermath);
    return built;
}

}  // namespace engine
