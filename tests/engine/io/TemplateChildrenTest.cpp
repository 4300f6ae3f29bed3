#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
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

namespace {

// The names of an object's children, in order.
std::vector<std::string> ChildNames(const GameObject* o) {
    std::vector<std::string> names;
    for (const GameObject* c : o->children()) names.push_back(c->name());
    return names;
}

// A menu template two and three levels deep, holding a copy of another template whose caption
// the menu itself changes two levels down.
void WriteMenuTemplates(const TempAssets& assets) {
    assets.Write("templates/Badge.json", R"({"name": "Badge", "children": [
        {"name": "Inner", "position": [5, 5], "children": [
          {"name": "Caption", "position": [1, 1],
           "components": {"Text": {"text": "badge", "fontSize": 20, "alignment": "LowerRight"}}}]}]})");
    assets.Write("templates/Menu.json", R"({"name": "Menu", "children": [
        {"name": "Panel", "active": false, "children": [
          {"name": "Title", "position": [0, 200],
           "components": {"RectTransform": {"anchoredPosition": [0, 200], "sizeDelta": [1400, 160]},
                          "Text": {"text": "You fell", "fontSize": 110, "alignment": "MiddleCenter"}}},
          {"name": "Box", "children": [
            {"name": "Label", "position": [3, 4], "components": {"Text": {"text": "OK", "fontSize": 40}}}]}]},
        {"name": "Badge", "template": "Badge", "children": [
          {"name": "Inner", "children": [{"name": "Caption", "components": {"Text": {"fontSize": 30}}}]}]}]})");
}

}  // namespace

// A child named like the template's child at that place changes it at every depth, keeping
// what it does not set; a name that matches none is added there, and so is a template copy.
// Children of an object that is not from a template are never matched, same names or not.
TEST(SceneLoader, NestedOverridesChangeTheTemplatesChildAtEveryDepth) {
    TempAssets assets;
    WriteMenuTemplates(assets);
    const std::string file = assets.Write("scenes/s.json", R"({"objects": [
        {"name": "Died", "template": "Menu", "children": [
          {"name": "Panel", "children": [
            {"name": "Title", "components": {"Text": {"text": "Game over"}}},
            {"name": "Box", "children": [
              {"name": "Label", "position": [7, 8], "components": {"Text": {"fontSize": 50}}}]},
            {"name": "Subtitle", "components": {"Text": {"text": "new"}}},
            {"name": "Box", "template": "Badge"}]},
          {"name": "Badge", "children": [
            {"name": "Inner", "children": [{"name": "Caption", "components": {"Text": {"text": "scene"}}}]}]}]},
        {"name": "Plain", "template": "Menu"},
        {"name": "Walls", "children": [{"name": "Wall", "position": [1, 0]}, {"name": "Wall", "position": [2, 0]}]}]})");
    World world(assets.root());
    world.LoadSceneFileNow(file);

    struct Expected {
        const char* path;
        const char* text;
        float fontSize;
        Vec2 position;
        ui::TextAnchor alignment;
    };
    const Expected cases[] = {
        {"Died/Panel/Title", "Game over", 110, {0, 200}, ui::TextAnchor::MiddleCenter},  // two deep
        {"Died/Panel/Box/Label", "OK", 50, {7, 8}, ui::TextAnchor::UpperLeft},          // three deep
        {"Died/Panel/Subtitle", "new", 14, {0, 0}, ui::TextAnchor::UpperLeft},          // added
        {"Died/Badge/Inner/Caption", "scene", 30, {1, 1}, ui::TextAnchor::LowerRight},  // through a nested copy
        {"Plain/Panel/Title", "You fell", 110, {0, 200}, ui::TextAnchor::MiddleCenter},
        {"Plain/Badge/Inner/Caption", "badge", 30, {1, 1}, ui::TextAnchor::LowerRight},
    };
    for (const Expected& e : cases) {
        GameObject* o = world.FindPath(e.path);
        ASSERT_NE(o, nullptr) << e.path;
        auto* text = o->GetComponent<ui::Text>();
        ASSERT_NE(text, nullptr) << e.path;
        EXPECT_EQ(text->text, e.text) << e.path;
        EXPECT_EQ(text->fontSize, e.fontSize) << e.path;
        EXPECT_EQ(text->alignment, e.alignment) << e.path;
        EXPECT_EQ(o->transform().localPosition(), e.position) << e.path;
    }
    EXPECT_EQ(world.FindPath("Died/Panel/Title")->GetComponent<ui::RectTransform>()->anchoredPosition, Vec2(0, 200));
    EXPECT_FALSE(world.FindPath("Died/Panel")->activeSelf()) << "what the override does not set stays the template's";

    using Names = std::vector<std::string>;
    EXPECT_EQ(ChildNames(world.FindPath("Died")), (Names{"Panel", "Badge"}));
    // A child with a template of its own is a new copy, whatever its name.
    EXPECT_EQ(ChildNames(world.FindPath("Died/Panel")), (Names{"Title", "Box", "Subtitle", "Box"}));
    GameObject* copy = world.FindPath("Died/Panel")->Child(3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ChildNames(copy), (Names{"Inner"}));
    EXPECT_EQ(ChildNames(world.FindPath("Died/Panel/Box")), (Names{"Label"}));
    EXPECT_EQ(ChildNames(world.FindPath("Died/Badge/Inner")), (Names{"Caption"}));
    EXPECT_EQ(ChildNames(world.FindPath("Plain/Panel")), (Names{"Title", "Box"}));
    EXPECT_EQ(ChildNames(world.FindPath("Plain/Badge/Inner")), (Names{"Caption"}));
    EXPECT_EQ(ChildNames(world.FindPath("Walls")), (Names{"Wall", "Wall"})) << "a new object's children are all its own";
}

namespace {

const std::string kGameAssets = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets";

// A world on the game's assets, the run-wide services quiet, as the game starts a level.
std::unique_ptr<World> GameWorld() {
    log::SetConsole(false);
    PlayerPrefs::OpenInMemory();
    platform::StopServices();
    Input::Reset();
    audio::SetBackend(std::make_unique<SilentAudioBackend>());
    auto world = std::make_unique<World>(kGameAssets);
    world->LoadBuildList();
    return world;
}

// The death screen's titles: the children of DiedMenu/DiedPanel named Title.
std::vector<GameObject*> Titles(World& world) {
    std::vector<GameObject*> titles;
    GameObject* panel = world.FindPath("DiedMenu/DiedPanel");
    EXPECT_NE(panel, nullptr);
    if (panel)
        for (GameObject* c : panel->children())
            if (c->name() == "Title") titles.push_back(c);
    return titles;
}

nlohmann::json& Child(nlohmann::json& o, const std::string& name) {
    for (auto& c : o["children"])
        if (c["name"] == name) return c;
    throw std::runtime_error("no child " + name);
}

}  // namespace

// Every level changes its death screen's title through DiedMenu/DiedPanel/Title: there is one
// title, where the template puts it, and a level that writes another text shows that text on it.
TEST(SceneLoader, EachLevelsDeathScreenHasOneTitleTheLevelCanChange) {
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::string path = kGameAssets + "/scenes/level" + std::to_string(level) + ".json";
        {
            auto world = GameWorld();
            world->LoadSceneFileNow(path, level);
            const auto titles = Titles(*world);
            ASSERT_EQ(titles.size(), 1u);
            auto* text = titles[0]->GetComponent<ui::Text>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, "You fell");
            EXPECT_EQ(text->fontSize, 110);
            EXPECT_EQ(titles[0]->GetComponent<ui::RectTransform>()->anchoredPosition, Vec2(0, 200));
        }
        std::ifstream in(path);
        nlohmann::json scene = nlohmann::json::parse(in);
        nlohmann::json* died = nullptr;
        for (auto& o : scene["objects"])
            if (o["name"] == "DiedMenu") died = &o;
        ASSERT_NE(died, nullptr);
        Child(Child(*died, "DiedPanel"), "Title")["components"]["Text"]["text"] = "Knocked out";
        TempAssets temp;
        const std::string copy = temp.Write("scenes/level.json", scene.dump());
        auto world = GameWorld();  // its asset root holds the templates
        world->LoadSceneFileNow(copy, level);
        const auto titles = Titles(*world);
        ASSERT_EQ(titles.size(), 1u);
        EXPECT_EQ(titles[0]->GetComponent<ui::Text>()->text, "Knocked out");
        EXPECT_EQ(titles[0]->GetComponent<ui::Text>()->fontSize, 110);
    }
}
