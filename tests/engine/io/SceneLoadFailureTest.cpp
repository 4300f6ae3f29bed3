// A scene or template copy that fails after its file was read builds nothing: the running
// scene stays as it was, awake, and nothing of the failed file ever woke.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/io/SceneLoader.h"
#include "engine/nav/NavWorld.h"
#include "engine/platform/Log.h"
#include "support/Recorder.h"
#include "support/TempAssets.h"

using namespace engine;
using testing_support::Journal;
using testing_support::TempAssets;

namespace {

// `what` labels the case in test output, `scene` is the JSON to load, and `mentions` is text that
// must occur somewhere in the error.
struct Failure {
    const char* what;
    const char* scene;
    const char* mentions;
};

// Each scene is valid JSON with a sound object named New, so the failure comes after parsing and
// any trace of New in the world gives away a partial build. Keeper does exist in the running
// scene, which shows that references are looked up only among the loaded file's own objects. In
// the last case a 100 by 100 wall covers the whole 4 by 4 walkable area.
const Failure kFailures[] = {
    {"a reference to nothing",
     R"({"objects": [{"name": "New", "components": {"Recorder": {"label": "new"}}},
                     {"name": "B", "components": {"Recorder": {"label": "b", "other": "Nowhere"}}}]})",
     "no object at path 'Nowhere'"},
    {"a reference into the running scene",
     R"({"objects": [{"name": "New", "components": {"Recorder": {"label": "new", "other": "Keeper"}}}]})",
     "no object at path 'Keeper'"},
    {"a navigation mesh with no walkable room",
     R"({"settings": {"navigation": {"walkableArea": [[0, 0], [4, 4]]}},
         "objects": [{"name": "New", "components": {"Recorder": {"label": "new"}}},
                     {"name": "Wall", "layer": 6, "components": {"BoxCollider": {"size": [100, 100]}}}]})",
     "settings.navigation"},
};

class LoadFailure : public ::testing::Test {
protected:
    // The build list gives good.json index 0 and bad.json index 1. bad.json is not written here; a
    // test that loads it writes its own text first. The good scene has a navigation mesh so that
    // losing it in a failed load can be noticed.
    void SetUp() override {
        log::SetConsole(false);
        assets_.Write("scenes/build.json", R"({"scenes": ["good.json", "bad.json"]})");
        good_ = assets_.Write("scenes/good.json", R"({"settings": {"navigation": {"walkableArea": [[-5, -5], [5, 5]]}},
            "objects": [{"name": "Keeper", "components": {"Recorder": {"label": "keeper"}}}]})");
    }
    void ExpectRunningSceneUntouched(World& world, const std::string& what) {
        EXPECT_EQ(world.Roots().size(), 1u) << what;
        EXPECT_NE(world.FindPath("Keeper"), nullptr) << what;
        EXPECT_EQ(world.FindPath("New"), nullptr) << what;
        EXPECT_EQ(world.activeScenePath(), good_) << what;
        EXPECT_TRUE(world.navigation().hasMesh()) << what << ": the running scene's mesh stays";
        // rfind with start position 0 matches only at the beginning of the line, so this is a
        // prefix test: a hook of any other Recorder, such as new or child, fails it.
        for (const std::string& line : Journal())
            EXPECT_EQ(line.rfind("keeper.", 0), 0u) << what << ": only the running scene's hooks ran, got " << line;
    }
    TempAssets assets_;
    std::string good_;
};

}  // namespace

TEST_F(LoadFailure, ALoadThatFailsAfterParsingLeavesTheRunningScene) {
    for (const Failure& f : kFailures) {
        const std::string bad = assets_.Write("scenes/bad.json", f.scene);
        // A new world for each case keeps one failure from affecting the next.
        World world(assets_.root());
        world.LoadSceneFileNow(good_, 0);
        Journal().clear();
        try {
            world.LoadSceneFileNow(bad, 1);
            // Reached only when the load did not throw. An exception of another type is not caught
            // below, so it fails the test too.
            ADD_FAILURE() << f.what << ": loaded";
        } catch (const SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(f.mentions), std::string::npos) << f.what << ": " << e.what();
        }
        ExpectRunningSceneUntouched(world, f.what);
    }
}

TEST_F(LoadFailure, ARequestedLoadThatFailsIsLoggedAndPlayGoesOn) {
    assets_.Write("scenes/bad.json", kFailures[0].scene);
    World world(assets_.root());
    world.LoadSceneNow(0);
    std::vector<std::string> errors;
    const int id = log::AddListener([&](log::Level l, const std::string& t) {
        if (l == log::Level::Error) errors.push_back(t);
    });
    // Only a request: it is carried out in the following Frame, where the failure must end up in
    // the log instead of being thrown at the caller.
    world.LoadScene(1);
    world.Frame(0.02f);
    // Emptied after the failed load, so the keeper.Update looked for below must come from the next
    // frame and proves that the old scene still updates.
    Journal().clear();
    world.Frame(0.02f);
    // The listener writes to the local errors vector, so it must be gone before the test returns.
    log::RemoveListener(id);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad.json"), std::string::npos) << errors[0];
    EXPECT_EQ(world.activeSceneIndex(), 0);
    ExpectRunningSceneUntouched(world, "requested load");
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "keeper.Update"), Journal().end()) << "still running";
}

// The root object is sound and only its child holds the bad reference, so a copy that built the
// root before resolving the child would leave New behind.
TEST_F(LoadFailure, ATemplateCopyThatFailsMakesNothing) {
    assets_.Write("templates/Broken.json", R"({"name": "New", "components": {"Recorder": {"label": "new"}},
        "children": [{"name": "Child", "components": {"Recorder": {"label": "child", "other": "Nowhere"}}}]})");
    World world(assets_.root());
    world.LoadSceneFileNow(good_, 0);
    Journal().clear();
    EXPECT_THROW(world.Instantiate("Broken", {0, 0}), SceneError);
    // With a parent given, a partial copy would hang under Keeper and not among the roots, hence
    // the separate check of its children.
    EXPECT_THROW(world.Instantiate("Broken", {0, 0}, world.FindPath("Keeper")), SceneError);
    EXPECT_TRUE(world.FindPath("Keeper")->children().empty());
    ExpectRunningSceneUntouched(world, "template");
}
