#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/nav/NavMeshCache.h"
#include "engine/platform/Log.h"
#include "support/NavCacheEntry.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

NavSettings Level() {
    NavSettings s;
    s.areas = {{{0, 0}, {20, 0}, {20, 12}, {0, 12}}};
    s.agentRadius = 0.3f;
    s.cellSize = 0.1f;
    return s;
}

std::vector<std::vector<Vec2>> Walls(float x) { return {{{x, 3}, {x + 1, 3}, {x + 1, 9}, {x, 9}}}; }

// Copies the raw data of tile 0 into a string, so the result outlives the build. The mesh must not
// be null, which is why callers assert it first. The cast to const picks Detour's public getTile
// overload; the non-const one is private.
std::string TileBytes(const NavMeshBuild& b) {
    const dtMeshTile* t = static_cast<const dtNavMesh*>(b.mesh.get())->getTile(0);
    return std::string(reinterpret_cast<const char*>(t->data), static_cast<size_t>(t->dataSize));
}

// A missing folder gives an empty list. Directory order is unspecified, so at(0) is meaningful
// just where a single entry exists.
std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> out;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    return out;
}

class NavMeshCache : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("schildwacht-navcache-" + std::to_string(rd()));
        SetNavMeshCacheDir(dir_.string());
    }
    void TearDown() override {
        SetNavMeshCacheDir(std::nullopt);
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

}  // namespace

// A build is written once and read back byte for byte; any change of input is another entry.
TEST_F(NavMeshCache, ABuildIsReadBackWholeAndAnyInputChangeIsAnotherEntry) {
    const NavMeshBuild fresh = BuildNavMesh(Level(), Walls(8));
    ASSERT_TRUE(fresh.mesh) << fresh.error;
    const NavMeshBuild first = BuildNavMeshCached(Level(), Walls(8));
    ASSERT_EQ(Entries(dir_).size(), 1u);
    const NavMeshBuild again = BuildNavMeshCached(Level(), Walls(8));
    ASSERT_TRUE(again.mesh);
    EXPECT_EQ(TileBytes(again), TileBytes(fresh));
    EXPECT_EQ(again.polygons, fresh.polygons);

    NavSettings wider = Level();
    wider.agentRadius = 0.35f;
    NavSettings coarser = Level();
    coarser.cellSize = 0.2f;
    BuildNavMeshCached(Level(), Walls(8.5f));
    BuildNavMeshCached(wider, Walls(8));
    BuildNavMeshCached(coarser, Walls(8));
    // One entry for the base input plus one each for the moved wall, the wider radius and the
    // coarser cells.
    EXPECT_EQ(Entries(dir_).size(), 4u);
    EXPECT_NE(TileBytes(BuildNavMeshCached(Level(), Walls(8.5f))), TileBytes(fresh));
}

// A damaged entry (cut short, or another build's bytes under this name) is built afresh and mended.
TEST_F(NavMeshCache, ADamagedEntryIsBuiltAfreshAndWrittenOver) {
    const NavMeshBuild fresh = BuildNavMesh(Level(), Walls(8));
    BuildNavMeshCached(Level(), Walls(8));
    const fs::path entry = Entries(dir_).at(0);
    const auto size = fs::file_size(entry);
    for (int damage = 0; damage < 2; ++damage) {
        if (damage == 0) {
            fs::resize_file(entry, size / 2);
        } else {
            // Another build's entry under this one's name.
            SetNavMeshCacheDir((dir_ / "other").string());
            BuildNavMeshCached(Level(), Walls(8.5f));
            SetNavMeshCacheDir(dir_.string());
            // Just the contents are swapped; the file keeps the name belonging to the wall at 8.
            // Without overwrite_existing, copy_file would fail because the target exists.
            fs::copy_file(Entries(dir_ / "other").at(0), entry, fs::copy_options::overwrite_existing);
            fs::remove_all(dir_ / "other");
        }
        const NavMeshBuild b = BuildNavMeshCached(Level(), Walls(8));
        ASSERT_TRUE(b.mesh) << damage;
        EXPECT_EQ(TileBytes(b), TileBytes(fresh)) << damage;
        // The restored size also gives the second round a whole entry to damage.
        EXPECT_EQ(fs::file_size(entry), size) << "mended";
        EXPECT_EQ(TileBytes(BuildNavMeshCached(Level(), Walls(8))), TileBytes(fresh)) << damage;
    }
}

TEST_F(NavMeshCache, AnEmptyFolderTurnsItOffAndFailedBuildsAreNotKept) {
    NavSettings nothing = Level();
    nothing.agentRadius = 7;  // erodes the whole area
    // The room is 12 high, so no point lies more than 6 from the rim and a clearance of 7 leaves
    // nothing, even without walls.
    EXPECT_FALSE(BuildNavMeshCached(nothing, {}).mesh);
    EXPECT_TRUE(Entries(dir_).empty());
    SetNavMeshCacheDir("");
    EXPECT_TRUE(BuildNavMeshCached(Level(), Walls(8)).mesh);
    EXPECT_TRUE(Entries(dir_).empty());
}

namespace {

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Error lines logged while it lives.
struct ErrorLines {
    ErrorLines()
        : id(log::AddListener([this](log::Level level, const std::string& text) {
              if (level == log::Level::Error) lines.push_back(text);
          })) {}
    ~ErrorLines() { log::RemoveListener(id); }
    std::vector<std::string> lines;
    int id;
};

// Where the arrays of the written tile start, counted from the entry's first byte.
struct Layout {
    size_t tile = 0, polys = 0, detailMeshes = 0, detailTris = 0, nodes = 0, verts = 0;
};

template <class T>
void Poke(std::string& bytes, size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

struct Damage {
    const char* name;
    const char* says;  // part of the error line
    std::function<void(const fs::path& file, std::string& bytes, const Layout& at)> apply;
    bool reseal = false;  // a checksum fitting the damage, so what lies behind it must catch it
};

// A count of the tile header set to a million, with the checksum made to fit.
Damage Count(const char* name, int dtMeshHeader::*field) {
    return {name, "counts need",
            [field](const fs::path&, std::string& b, const Layout&) {
                testing_support::EditNavEntryHeader(b, [field](dtMeshHeader& h) { h.*field = 1000000; });
            },
            true};
}

}  // namespace

// Every damaged or unreadable entry is refused before Detour reads it, in one error line that
// names the file and the fault; the mesh is built afresh and the entry replaced by a sound one.
TEST_F(NavMeshCache, ADamagedEntryIsLoggedOnceDeletedAndRebuilt) {
    const NavMeshBuild fresh = BuildNavMesh(Level(), Walls(8));
    ASSERT_TRUE(fresh.mesh) << fresh.error;
    const dtMeshTile* t = static_cast<const dtNavMesh*>(fresh.mesh.get())->getTile(0);
    ASSERT_GT(t->header->bvNodeCount, 0);
    BuildNavMeshCached(Level(), Walls(8));
    ASSERT_EQ(Entries(dir_).size(), 1u);
    const fs::path file = Entries(dir_).at(0);
    const std::string good = ReadBytes(file);
    {
        ErrorLines errors;
        ASSERT_TRUE(BuildNavMeshCached(Level(), Walls(8)).mesh);
        EXPECT_TRUE(errors.lines.empty()) << "a sound entry is no fault: " << errors.lines.at(0);
    }
    Layout layout;
    layout.tile = testing_support::NavEntryTileOffset(good);
    ASSERT_EQ(good.compare(layout.tile, TileBytes(fresh).size(), TileBytes(fresh)), 0) << "the tile sits where expected";
    auto offset = [&](const void* p) { return layout.tile + static_cast<size_t>(static_cast<const unsigned char*>(p) - t->data); };
    layout.polys = offset(t->polys);
    layout.verts = offset(t->verts);
    layout.detailMeshes = offset(t->detailMeshes);
    layout.detailTris = offset(t->detailTris);
    layout.nodes = offset(t->bvTree);

    const std::vector<Damage> damages = {
        Count("polyCount", &dtMeshHeader::polyCount),
        Count("vertCount", &dtMeshHeader::vertCount),
        Count("maxLinkCount", &dtMeshHeader::maxLinkCount),
        Count("offMeshConCount", &dtMeshHeader::offMeshConCount),
        Count("detailMeshCount", &dtMeshHeader::detailMeshCount),
        Count("detailVertCount", &dtMeshHeader::detailVertCount),
        Count("detailTriCount", &dtMeshHeader::detailTriCount),
        Count("bvNodeCount", &dtMeshHeader::bvNodeCount),
        {"polyCount, checksum left", "checksum",
         [](const fs::path&, std::string& b, const Layout&) {
             testing_support::EditNavEntryHeader(b, [](dtMeshHeader& h) { h.polyCount = 1000000; });
         }},
        {"negative vertCount", "negative",
         [](const fs::path&, std::string& b, const Layout&) {
             testing_support::EditNavEntryHeader(b, [](dtMeshHeader& h) { h.vertCount = -1000000; });
         },
         true},
        {"cut in half", "cut short", [](const fs::path&, std::string& b, const Layout&) { b.resize(b.size() / 2); }},
        {"empty", "cut short", [](const fs::path&, std::string& b, const Layout&) { b.clear(); }},
        {"a flipped byte in the middle", "checksum",
         [](const fs::path&, std::string& b, const Layout&) { b[b.size() / 2] ^= 0x10; }},
        {"bytes past the end", "past the entry's end", [](const fs::path&, std::string& b, const Layout&) { b += "more"; }},
        {"wrong magic", "wrong magic", [](const fs::path&, std::string& b, const Layout&) { b[0] = 'X'; }, true},
        {"wrong tile magic", "wrong magic",
         [](const fs::path&, std::string& b, const Layout&) {
             testing_support::EditNavEntryHeader(b, [](dtMeshHeader& h) { h.magic = 0; });
         },
         true},
        {"wrong tile version", "version",
         [](const fs::path&, std::string& b, const Layout&) {
             testing_support::EditNavEntryHeader(b, [](dtMeshHeader& h) { h.version = DT_NAVMESH_VERSION + 1; });
         },
         true},
        {"another polygon count", "polygon count",
         [](const fs::path&, std::string& b, const Layout& at) { Poke(b, at.tile - 12, int32_t{3}); }, true},
        {"a polygon naming a vertex past the end", "names vertex",
         [](const fs::path&, std::string& b, const Layout& at) {
             Poke(b, at.polys + offsetof(dtPoly, verts), uint16_t{60000});
         },
         true},
        {"a polygon naming a neighbour past the end", "neighbour",
         [](const fs::path&, std::string& b, const Layout& at) {
             Poke(b, at.polys + offsetof(dtPoly, neis), uint16_t{30000});
         },
         true},
        {"a polygon with too many corners", "corners",
         [](const fs::path&, std::string& b, const Layout& at) {
             Poke(b, at.polys + offsetof(dtPoly, vertCount), uint8_t{200});
         },
         true},
        {"a vertex that is not a number", "finite",
         [](const fs::path&, std::string& b, const Layout& at) { Poke(b, at.verts, std::nanf("")); }, true},
        {"a detail mesh past the detail vertices", "detail mesh",
         [](const fs::path&, std::string& b, const Layout& at) {
             Poke(b, at.detailMeshes + offsetof(dtPolyDetail, vertBase), uint32_t{1u << 30});
         },
         true},
        {"a detail triangle naming a vertex it lacks", "detail triangle",
         [](const fs::path&, std::string& b, const Layout& at) { Poke(b, at.detailTris, uint8_t{250}); }, true},
        {"a detail mesh without triangles", "no edge on the polygon's boundary",
         [](const fs::path&, std::string& b, const Layout& at) {
             Poke(b, at.detailMeshes + offsetof(dtPolyDetail, triCount), uint8_t{0});
         },
         true},
        {"detail triangles without a boundary edge", "no edge on the polygon's boundary",
         [](const fs::path&, std::string& b, const Layout& at) {
             for (size_t n = 0; n < 4; ++n) Poke(b, at.detailTris + 4 * n + 3, uint8_t{0});
         },
         true},
        {"a tree node skipping past the tree", "node",
         [](const fs::path&, std::string& b, const Layout& at) {
             Poke(b, at.nodes + offsetof(dtBVNode, i), int32_t{-1000000});
         },
         true},
        {"a tree leaf naming a polygon past the end", "node",
         [](const fs::path&, std::string& b, const Layout& at) {
             Poke(b, at.nodes + sizeof(dtBVNode) + offsetof(dtBVNode, i), int32_t{1000000});
         },
         true},
        {"a folder in its place", "folder",
         [](const fs::path& f, std::string&, const Layout&) {
             fs::remove(f);
             fs::create_directories(f / "inside");
             WriteBytes(f / "inside" / "x", "x");
         }},
        {"a link to itself in its place", "cannot be looked at",
         [](const fs::path& f, std::string&, const Layout&) {
             fs::remove(f);
             fs::create_symlink(f.filename(), f);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string bytes = good;
        d.apply(file, bytes, layout);
        if (bytes != good) {
            if (d.reseal) testing_support::ResealNavEntry(bytes);
            WriteBytes(file, bytes);
        }
        ErrorLines errors;
        const NavMeshBuild b = BuildNavMeshCached(Level(), Walls(8));
        ASSERT_TRUE(b.mesh);
        EXPECT_TRUE(TileBytes(b) == TileBytes(fresh)) << "the mesh built afresh";
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_NE(errors.lines[0].find(file.string()), std::string::npos) << errors.lines[0];
        EXPECT_NE(errors.lines[0].find(d.says), std::string::npos) << errors.lines[0];
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_TRUE(ReadBytes(file) == good) << "replaced by a sound entry";
        EXPECT_EQ(Entries(dir_).size(), 1u) << "nothing left beside it";
    }
}

// A file the game may not read (only testable without root's rights, which read anything).
TEST_F(NavMeshCache, AnEntryThatCannotBeReadIsLoggedAndReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
    BuildNavMeshCached(Level(), Walls(8));
    const fs::path file = Entries(dir_).at(0);
    const std::string good = ReadBytes(file);
    fs::permissions(file, fs::perms::none);
    ErrorLines errors;
    ASSERT_TRUE(BuildNavMeshCached(Level(), Walls(8)).mesh);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_NE(errors.lines[0].find("cannot be read"), std::string::npos) << errors.lines[0];
    EXPECT_TRUE(ReadBytes(file) == good) << "replaced by a sound entry";
}
