/*
 * Checks that navigation meshes stored on disk come back identical to freshly built ones, that
 * each changed input gets its own entry, and that a damaged entry is replaced. The fixture points
 * the shared cache folder setting at a random temporary directory before each test and resets it
 * afterwards. Uncached builds serve as the reference: the tests compare raw tile data against them
 * and count the files in the folder to see what was stored.
 */
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/nav/NavMeshCache.h"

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
