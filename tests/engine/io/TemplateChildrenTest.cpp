#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/io/SceneLoader.h"
#include "support/Recorder.h"
#include "support/TempAssets.h"

using namespace engine;
using testing_support::Recorder;
using testing_support::TempAssets;

// A template copy's child named like one of the template's changes that child; other names add
// children; a scene in a folder below scenes/ finds its templates.
TEST(SceneLoader, TemplateChildrenAreChangedByNameOrAdded) {
    TempAssets assets;
    assets.Write("templates/Hero.json", R"({"name": "Hero", "children": [
        {"name": "Shield", "layer": 3, "components": {"Recorder": {"label": "shield"}}}]})");
    const std::string file = assets.Write("scenes/sub/s.json", R"({"objects": [
        {"name": "Hero", "template": "Hero", "children": [
          {"name": "Shield", "active": false, "components": {"Recorder": {"label": "changed"}}},
          {"name": "Hat", "position": [0, 1]}]},
        {"name": "Other", "template": "Hero"}]})");
    World world;  // no asset root: found from the scene's place
    world.LoadSceneFileNow(file);
    GameObject* shield = world.FindPath("Hero/Shield");
    ASSERT_NE(shield, nullptr) << "exactly one shield";
    EXPECT_FALSE(shield->activeSelf());
    EXPECT_EQ(shield->layer, 3);
    EXPECT_EQ(shield->GetComponent<Recorder>()->label, "changed");
    EXPECT_NE(world.FindPath("Hero/Hat"), nullptr);
    EXPECT_TRUE(world.FindPath("Other/Shield")->activeSelf());
    EXPECT_EQ(world.FindPath("Other/Shield")->GetComponent<Recorder>()->label, "shield");
}
