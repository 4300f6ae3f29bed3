// Fuzzes the navigation mesh cache: the input is the cache entry a small walled room finds for
// its mesh when it loads. It is tried as it stands, and again with its checksum made to fit, so
// the checks behind the checksum are fuzzed as well. The load never fails: either the entry is
// taken without a word (and paths on it are searched, and the room runs a few frames), or it is
// refused in exactly one error line, the mesh built afresh is the room's own and a sound entry
// stands in its place.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/NavCacheEntry.h"
#include "FuzzSupport.h"
#include "engine/World.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavWorld.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace {

namespace fs = fuzz::fs;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Room {
    fs::path scene, cache, entry;
    std::string goodEntry;
    int polygons = 0;
    std::vector<engine::Vec2> path;
};

// Error lines about the cache entry; an accepted mesh may bring others (an agent off it).
int errors = 0;

const engine::Vec2 kFrom{1, 1}, kTo{7, 5};

std::vector<engine::Vec2> Load(const Room& room, int* polygons) {
    engine::World world(fuzz::AssetFolder().string());
    world.LoadSceneFileNow(room.scene.string());
    engine::NavWorld& nav = world.navigation();
    Check(nav.hasMesh());
    *polygons = nav.polygonCount();
    std::vector<engine::Vec2> path = nav.FindPath(kFrom, kTo);
    engine::Vec2 p;
    nav.NearestPoint({4, 3}, &p);
    for (int i = 0; i < 3; ++i) world.Frame(1.0f / 60.0f);
    return path;
}

// The seeds of corpus/navcache: the room's own entry and a few damaged copies of it.
void WriteSeeds(const fs::path& dir, const std::string& good) {
    auto put = [&dir](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
    };
    put("good.bin", good);
    std::string b = good;
    testing_support::EditNavEntryHeader(b, [](dtMeshHeader& h) { h.polyCount = 1000000; });
    testing_support::ResealNavEntry(b);
    put("bad-polycount.bin", b);
    b = good;
    testing_support::EditNavEntryHeader(b, [](dtMeshHeader& h) { h.maxLinkCount = 1000000; });
    put("bad-maxlinkcount.bin", b);
    b = good;
    b[b.size() / 2] ^= 0x10;
    put("bad-flipped.bin", b);
    put("bad-cut.bin", good.substr(0, good.size() / 2));
    b = good;
    b[0] = 'X';
    put("bad-magic.bin", b);
}

const Room& TheRoom() {
    static const Room room = [] {
        engine::log::SetConsole(false);
        engine::log::AddListener([](engine::log::Level level, const std::string& text) {
            if (level == engine::log::Level::Error && text.rfind("Navigation mesh cache entry ", 0) == 0) ++errors;
        });
        engine::PlayerPrefs::OpenInMemory();
        const fs::path dir = fuzz::ScratchDir("navcache");
        Room r;
        r.scene = dir / "room.json";
        r.cache = dir / "cache";
        const nlohmann::json scene = {
            {"settings",
             {{"navigation", {{"walkableArea", {{0, 0}, {8, 6}}}, {"agentRadius", 0.3}, {"cellSize", 0.25}}}}},
            {"objects",
             {{{"name", "Wall"},
               {"layer", 6},
               {"position", {4, 3}},
               {"components", {{"BoxCollider", {{"size", {1, 3}}}}}}},
              {{"name", "Walker"}, {"position", {1, 1}}, {"components", {{"NavMeshAgent", nlohmann::json::object()}}}}}}};
        std::ofstream(r.scene) << scene.dump();
        engine::SetNavMeshCacheDir(r.cache.string());
        fs::remove_all(r.cache);
        r.path = Load(r, &r.polygons);
        Check(!r.path.empty());
        for (const auto& e : fs::directory_iterator(r.cache)) r.entry = e.path();
        Check(!r.entry.empty());
        r.goodEntry = Read(r.entry);
        Check(errors == 0);
        if (const char* seeds = std::getenv("NAVCACHE_WRITE_SEEDS")) WriteSeeds(seeds, r.goodEntry);
        return r;
    }();
    return room;
}

void Try(const Room& room, const std::string& entry) {
    std::error_code ec;
    fs::remove_all(room.cache, ec);
    fs::create_directories(room.cache);
    std::ofstream(room.entry, std::ios::binary) << entry;
    errors = 0;
    int polygons = 0;
    const std::vector<engine::Vec2> path = Load(room, &polygons);
    Check(errors <= 1);
    if (errors == 0) {
        Check(entry != room.goodEntry || path == room.path);
        return;
    }
    Check(polygons == room.polygons && path == room.path);
    Check(Read(room.entry) == room.goodEntry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Room& room = TheRoom();
    std::string entry(reinterpret_cast<const char*>(data), size);
    Try(room, entry);
    testing_support::ResealNavEntry(entry);
    Try(room, entry);
    return 0;
}
