/*
 * Feeds scene and template JSON to a World and checks the outcome: the error text for bad input,
 * the built objects for good input, and a surviving scene after a failed load. The files go into a
 * TempAssets folder, and a World rooted there loads them with LoadSceneFileNow, which reports
 * failure by throwing SceneError. LoadError wraps that round for the table of bad scenes and turns
 * the exception into a string. Recorder serves as the component to fill, because its fields cover
 * a string, an integer and an object reference.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/io/SceneLoader.h"
#include "support/Recorder.h"
#include "support/TempAssets.h"

using namespace engine;
using testing_support::Recorder;
using testing_support::TempAssets;

namespace {

// Returns the error message, or an empty string when the scene loaded, so callers must treat empty
// as "no error". Folder and world are new on each call, which keeps the cases independent.
std::string LoadError(const std::string& sceneText) {
    TempAssets assets;
    const std::string file = assets.Write("scenes/bad.json", sceneText);
    World world(assets.root());
    try {
        world.LoadSceneFileNow(file);
    } catch (const SceneError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// Messages are matched by fragments, not as a whole, so their wording may change as long as file,
// object path and field can still be found in them.
TEST(SceneLoader, BadInputNamesFileObjectAndField) {
    struct Case {
        const char* what;
        const char* scene;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {"unknown type", R"({"objects": [{"name": "Room", "children": [{"name": "Door", "components": {"Dor": {}}}]}]})",
         {"bad.json", "'Room/Door'", "unknown component type \"Dor\""}},
        {"unknown field", R"({"objects": [{"name": "A", "components": {"Recorder": {"lable": "x"}}}]})",
         {"bad.json", "'A'", "Recorder.lable", "unknown field"}},
        {"wrong value type", R"({"objects": [{"name": "A", "components": {"Recorder": {"updates": "three"}}}]})",
         {"'A'", "Recorder.updates", "expected an integer, got a string"}},
        {"dangling reference", R"({"objects": [{"name": "A", "components": {"Recorder": {"other": "Room/Nothing"}}}]})",
         {"'A'", "Recorder.other", "no object at path 'Room/Nothing'"}},
        {"duplicate name", R"({"objects": [{"name": "B"}, {"name": "B"}, {"name": "A", "components": {"Recorder": {"other": "B"}}}]})",
         {"Recorder.other", "more than one object"}},
        {"syntax error with its line", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", {"bad.json:2:", "JSON syntax error"}},
        {"unknown object key", R"({"objects": [{"name": "A", "positon": [1, 2]}]})", {"'A'", "\"positon\""}},
        {"object without a name", R"({"objects": [{"layer": 3}]})", {"without a \"name\""}},
        {"layer out of range", R"({"objects": [{"name": "A", "layer": 40}]})", {"'A'", "0..31"}},
        {"missing template", R"({"objects": [{"name": "T", "template": "Nope"}]})", {"'T'", "no template named 'Nope'"}},
        {"not a scene", R"([1, 2])", {"bad.json", "\"objects\""}},
    };
    for (const Case& c : cases) {
        const std::string err = LoadError(c.scene);
        // Stops at the first scene that loads, since there is no message left to search.
        ASSERT_FALSE(err.empty()) << c.what << ": loaded without error";
        for (const std::string& m : c.mentions) EXPECT_NE(err.find(m), std::string::npos) << c.what << ": " << err;
    }
}

TEST(SceneLoader, ReadsObjectsComponentsReferencesAndTemplateInstances) {
    TempAssets assets;
    // "./Bulb" starts from the object that owns the component, so each instance of this template
    // refers to its own bulb. A path without the dot starts at the scene's roots.
    assets.Write("templates/Lamp.json", R"({"name": "Lamp", "layer": 6, "components": {"Recorder": {"label": "lamp", "other": "./Bulb"}},
        "children": [{"name": "Bulb"}]})");
    const std::string file = assets.Write("scenes/s.json", R"({
      "settings": {"note": 1},
      "objects": [
        {"name": "Room", "position": [10, 0], "rotation": 90, "children": [
          {"name": "Door", "layer": 6, "tag": "Door", "position": [1, 0], "active": false,
           "components": {"Recorder": {"label": "door", "other": "Room/Lamp1/Bulb"}}}]},
        {"name": "Lamp1", "template": "Lamp", "position": [0, 0]},
        {"name": "Lamp2", "template": "Lamp", "components": {"Recorder": {"label": "second"}}}
      ]})");
    World world(assets.root());
    EXPECT_THROW(world.LoadSceneFileNow(file), SceneError) << "Room/Lamp1 is not a path: Lamp1 is a root";
    // The file is rewritten under the same path, so the cache must be dropped or the loader could
    // go on using the first text.
    SceneLoader::ClearCache();
    assets.Write("scenes/s.json", R"({
      "settings": {"note": 1},
      "objects": [
        {"name": "Room", "position": [10, 0], "rotation": 90, "children": [
          {"name": "Door", "layer": 6, "tag": "Door", "position": [1, 0], "active": false,
           "components": {"Recorder": {"label": "door", "other": "Lamp1/Bulb"}}}]},
        {"name": "Lamp1", "template": "Lamp"},
        {"name": "Lamp2", "template": "Lamp", "components": {"Recorder": {"label": "second"}}}
      ]})");
    world.LoadSceneFileNow(file);
    GameObject* door = world.FindPath("Room/Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->layer, 6);
    EXPECT_EQ(door->tag, "Door");
    EXPECT_FALSE(door->activeSelf());
    // The door's local position (1, 0) is turned by the room's 90 degrees to (0, 1) and then moved
    // by (10, 0), which gives (10, 1).
    EXPECT_NEAR(door->transform().position().x, 10, 1e-5);
    EXPECT_NEAR(door->transform().position().y, 1, 1e-5);
    EXPECT_EQ(door->GetComponent<Recorder>()->other.get(), world.FindPath("Lamp1/Bulb"));
    EXPECT_EQ(world.FindPath("Lamp2")->GetComponent<Recorder>()->label, "second") << "instance overrides the template";
    // Overriding label in the scene leaves the template's other field in force, and it resolves
    // inside Lamp2, not in Lamp1.
    EXPECT_EQ(world.FindPath("Lamp2")->GetComponent<Recorder>()->other.get(), world.FindPath("Lamp2/Bulb"));
    // The scene gives Lamp1 no layer, so the 6 comes from the template.
    EXPECT_EQ(world.FindPath("Lamp1")->layer, 6);
    EXPECT_EQ(world.sceneSettings()["note"], 1);
}

TEST(SceneLoader, ABrokenSceneLeavesTheRunningSceneAlone) {
    TempAssets assets;
    const std::string good = assets.Write("scenes/good.json", R"({"objects": [{"name": "Keep"}]})");
    const std::string bad = assets.Write("scenes/bad.json", R"({"objects": [{"name": "X", "components": {"Nope": {}}}]})");
    World world(assets.root());
    world.LoadSceneFileNow(good);
    // Loaded into the world that already holds Keep, so a loader that cleared the old objects
    // before it had checked the new ones would fail the next line.
    EXPECT_THROW(world.LoadSceneFileNow(bad), SceneError);
    EXPECT_NE(world.FindPath("Keep"), nullptr);
}
