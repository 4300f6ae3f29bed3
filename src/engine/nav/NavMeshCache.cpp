/*
 * Turns a build's input into a byte key, names a file by the key's hash, and loads the stored
 * Detour tile from it or runs the build and saves its tile. BuildNavMeshCached drives the rest: it
 * finds the folder, then calls Key, EntryPath and Read, and goes on to BuildNavMesh and Write only
 * on a miss. Read answers a rejected entry with a null mesh, and Write reports nothing, so callers
 * see errors from the build alone. Read and Write must agree on field order and widths.
 */
#include "engine/nav/NavMeshCache.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace engine {
namespace {

// Bump when the build (its constants, its steps) or the entry layout changes.
constexpr uint32_t kFormat = 1;
constexpr char kMagic[8] = {'S', 'W', 'N', 'A', 'V', 'M', 'S', 'H'};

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

// Iterating as unsigned char matters: a negative char would sign-extend and disturb the upper
// bits. Two keys with one hash merely share a file name, since Read compares the full key.
uint64_t Fnv1a(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::filesystem::path EntryPath(const std::string& dir, const std::string& key) {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(Fnv1a(key)));
    return std::filesystem::path(dir) / name;
}

NavMeshBuild Read(const std::filesystem::path& file, const std::string& key) {
    NavMeshBuild none;
    std::ifstream in(file, std::ios::binary);
    if (!in) return none;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // magic, key length, key, polygons, data length, data
    size_t at = 0;
    // Since at never passes the end, the subtraction cannot wrap; a short read copies nothing and
    // leaves at where it was.
    auto take = [&](void* to, size_t n) {
        if (bytes.size() - at < n) return false;
        std::memcpy(to, bytes.data() + at, n);
        at += n;
        return true;
    };
    char magic[sizeof kMagic];
    uint64_t keyLength = 0, dataLength = 0;
    int32_t polygons = 0;
    if (!take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) return none;
    if (!take(&keyLength, sizeof keyLength) || keyLength != key.size()) return none;
    if (bytes.size() - at < keyLength || bytes.compare(at, keyLength, key) != 0) return none;
    at += keyLength;
    if (!take(&polygons, sizeof polygons) || !take(&dataLength, sizeof dataLength)) return none;
    // The data must fill the rest of the file exactly, and the cap keeps the length within the int
    // that Detour takes.
    if (dataLength == 0 || dataLength > (1u << 30) || bytes.size() - at != dataLength) return none;
    // DT_TILE_FREE_DATA makes the mesh release this buffer with dtFree, so it has to come from
    // dtAlloc.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(dataLength), DT_ALLOC_PERM));
    if (!data) return none;
    std::memcpy(data, bytes.data() + at, dataLength);
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, static_cast<int>(dataLength), DT_TILE_FREE_DATA))) {
        dtFree(data);
        return none;
    }
    NavMeshBuild b;
    b.mesh = std::move(mesh);
    b.polygons = polygons;
    return b;
}

void Write(const std::filesystem::path& file, const std::string& key, const NavMeshBuild& b) {
    const dtNavMesh* mesh = b.mesh.get();
    // BuildNavMesh makes a single-tile mesh, so slot 0 holds all of it.
    const dtMeshTile* tile = mesh->getTile(0);
    if (!tile || !tile->data || tile->dataSize <= 0) return;
    std::string out(kMagic, sizeof kMagic);
    Put(out, static_cast<uint64_t>(key.size()));
    out += key;
    Put(out, static_cast<int32_t>(b.polygons));
    Put(out, static_cast<uint64_t>(tile->dataSize));
    out.append(reinterpret_cast<const char*>(tile->data), static_cast<size_t>(tile->dataSize));
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The temporary file sits beside the entry, so the rename stays on one file system; the
    // process id keeps concurrent runs off each other's file.
    const std::filesystem::path temp = file.string() + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        if (!o) return;
        o.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!o) {
            o.close();
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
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
    const std::filesystem::path file = EntryPath(dir, key);
    if (NavMeshBuild hit = Read(file, key); hit.mesh) return hit;
    NavMeshBuild built = BuildNavMesh(settings, walls);
    // Failed builds are not stored, so their error is produced anew on the next load.
    if (built.mesh) Write(file, key, built);
    return built;
}

}  // namespace engine
