// The scene checker: every shipped scene passes, and each kind of fault in a level is found and
// named in one line with its file, object and field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/Reflection.h"
#include "scenecheck/SceneCheck.h"
#include "support/RunBinary.h"
#include "support/SourceAssets.h"
#include "support/TempAssets.h"

using nlohmann::json;
namespace fs = std::filesystem;

using testing_support::kAssets;

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// Comparing the joined text with an empty string, not a count with zero, makes a failure print
// every problem of that scene.
TEST(SceneCheck, EveryShippedSceneIsClean) {
    const json rules = scenecheck::LoadRules(kAssets);
    const auto scenes = scenecheck::ScenesOf(kAssets);
    ASSERT_FALSE(scenes.empty());
    for (const auto& s : scenes) EXPECT_EQ(Joined(scenecheck::CheckScene(kAssets, s, rules)), "") << s.path;
}

// The object at a path of names in a scene's object list.
json& Obj(json& objects, const std::string& path) {
    // Walks one name per call: for "Room1/ExitOpenTrigger" the head is "Room1", and the rest is
    // looked up in that object's children. Without a slash the head is the whole path and the
    // match itself is returned. The result is a reference into the tree, so edits through it
    // change the scene. Among siblings of one name the first is taken.
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (json& o : objects)
        if (o["name"] == head) return slash == std::string::npos ? o : Obj(o["children"], path.substr(slash + 1));
    // A mistyped path ends the test here; otherwise a fault could go unapplied without notice.
    throw std::runtime_error("no " + path);
}

// The practice arena, copied as a level into a throw-away asset folder, with one fault each.
class SceneCheckFaults : public ::testing::Test {
protected:
    // The assets are copied because the checks read rules and write scenes in the same folder.
    // TempAssets has already made scenes/ and templates/, and the copy merges into them. The arena
    // is parsed into memory, where each test edits it.
    void SetUp() override {
        fs::copy(kAssets, assets_.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::ifstream in(kAssets + "/scenes/arena.json");
        scene_ = json::parse(in);
    }

    // The member hides the free function of the same name, so the call needs the leading colons.
    json& Obj(const std::string& path) { return ::Obj(scene_["objects"], path); }

    // Writes scene_ as it stands now, so edits must come before the call. Index -1 marks a file
    // outside the build list, and the rules are loaded afresh from the copy.
    std::vector<std::string> Check() {
        const std::string file = assets_.Write("scenes/level9.json", scene_.dump());
        return scenecheck::CheckScene(assets_.root(), {file, -1, scenecheck::Kind::Level},
                                      scenecheck::LoadRules(assets_.root()));
    }

    testing_support::TempAssets assets_;
    json scene_;
};

// The baseline for the fault cases: they expect exactly one problem, which proves something only
// if the unedited arena gives none.
TEST_F(SceneCheckFaults, TheArenaAsALevelIsClean) { EXPECT_EQ(Joined(Check()), ""); }

struct Fault {
    const char* name;
    std::function<void(json& objects)> apply;
    const char* object;  // the object the line names ("" for a scene-wide line)
    // Searched for as plain text anywhere in the line, so it may also be another telling word,
    // such as "EnemiesRoom2" for the room without an entry trigger.
    const char* field;
};

// Found by gtest through the argument's namespace; without it a failing case would print the
// struct as raw bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from SceneCheckFaults.
class SceneCheckFault : public SceneCheckFaults, public ::testing::WithParamInterface<Fault> {};

TEST_P(SceneCheckFault, IsOneLineNamingFileObjectAndField) {
    GetParam().apply(scene_["objects"]);
    const auto problems = Check();
    // One fault must give one line: follow-up problems from the same cause fail the test too.
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    const std::string& line = problems[0];
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the asset folder.
    EXPECT_EQ(line.rfind(assets_.root(), 0), 0u) << line;
    EXPECT_NE(line.find("level9.json"), std::string::npos) << line;
    if (*GetParam().object) {
        EXPECT_NE(line.find(std::string("object '") + GetParam().object + "'"), std::string::npos) << line;
    }
    EXPECT_NE(line.find(GetParam().field), std::string::npos) << line;
}

// Each edit starts from a fresh arena, since gtest builds a new fixture per case. A new entry must
// break one rule only, and must name the object the checker blames, which is not always the one
// edited: removing Room2's trigger is reported on RoomManager.
const Fault kFaults[] = {
    {"DoorOpenTriggerActive", [](json& t) { Obj(t, "Room1/ExitOpenTrigger")["active"] = true; },
     "Room1/ExitOpenTrigger", "active"},
    {"DoorOpenTriggerOpensOtherDoor",
     [](json& t) { Obj(t, "Room2/ExitOpenTrigger")["components"]["DoorTrigger"]["combatDoor"] = "Room1/ExitDoor"; },
     "Room2/ExitOpenTrigger", "DoorTrigger.combatDoor"},
    {"EnemiesAwakeBeforeEntry", [](json& t) { Obj(t, "Room2/Enemies")["active"] = true; }, "Room2/Enemies",
     "active"},
    {"RoomWithoutEntryTrigger",
     [](json& t) {
         auto& c = Obj(t, "Room2")["children"];
         // The size is read again each round, so the index stays in range after an erase.
         for (size_t i = 0; i < c.size(); ++i)
             if (c[i]["name"] == "EntryTrigger") c.erase(i);
     },
     "RoomManager", "EnemiesRoom2"},
    {"MissingFullViewCamera",
     [](json& t) { Obj(t, "CameraSwitcher")["components"]["CinemachieneSwitcher"]["Full2Cam"] = nullptr; },
     "CameraSwitcher", "CinemachieneSwitcher.Full2Cam"},
    {"CameraUnderAnotherName", [](json& t) { Obj(t, "Tür1Cam")["name"] = "Tuer1Cam";
         // The reference follows the new name; left behind, it would point at nothing and be a
         // fault of its own.
         Obj(t, "CameraSwitcher")["components"]["CinemachieneSwitcher"]["Tür1Cam"] = "Tuer1Cam"; },
     "Tuer1Cam", "name"},
    {"MissingDoor",
     [](json& t) {
         // The list keeps only index 0, so the expected line names the empty slot, [1].
         Obj(t, "RoomManager")["components"]["CombatRaumManager"]["doorOpeningScripts"] = json::array({"Room1/ExitDoor"});
     },
     "RoomManager", "CombatRaumManager.doorOpeningScripts[1]"},
    {"SpawnerInAWall",
     [](json& t) {
         Obj(t, "Room1/Enemies")["children"] = json::array(
             {{{"name", "Nest"}, {"position", {0, 7.5}},
               {"components", {{"Bombspawner", {{"bombEnemyPrefab", "BombBug"}, {"Player", "Player"}}}}}}});
     },
     "Room1/Enemies/Nest", "position"},
    {"WaypointOffTheFloor",
     [](json& t) {
         // Sniper9 uses the waypoint by its full path, yet the line is expected to name the
         // waypoint, whose position is wrong, and not the sniper.
         Obj(t, "Room2/Enemies")["children"] = json::array({{{"name", "Far"}, {"children", json::array({{{"name", "WP9"}, {"position", {30, 0}}}})}},
                                                          {{"name", "Sniper9"}, {"template", "Sniper"}, {"position", {6, -2}},
                                                           {"components", {{"SniperEnemy", {{"wayPoints", {"Room2/Enemies/Far/WP9"}}}}}}}});
     },
     "Room2/Enemies/Far/WP9", "position"},
    {"ExitWalledOff",
     [](json& t) {
         // The blocking box is a sound object in itself; the problem is expected on Exit, which it
         // cuts off.
         Obj(t, "Exit")["children"].push_back({{"name", "Block"}, {"layer", 6}, {"position", {-3, 0}},
                                              {"components", {{"BoxCollider", {{"size", {1, 3}}}}}}});
     },
     "Exit", "position"},
    {"PlayerOnTheWrongLayer", [](json& t) { Obj(t, "Player")["layer"] = 0; }, "Player", "layer"},
};

// The name becomes the end of the test's name, as in
// Cases/SceneCheckFault.IsOneLineNamingFileObjectAndField/MissingDoor. Gtest therefore needs it
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SceneCheckFault, ::testing::ValuesIn(kFaults),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SceneCheckFaults, AnUnknownReferenceIsTheLoadersOneLine) {
    Obj("Room1/Door")["components"]["DoorOpening"]["HidePos"] = "Room1/Nowhere";
    const auto problems = Check();
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find("object 'Room1/Door'"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("DoorOpening.HidePos"), std::string::npos) << problems[0];
}

TEST_F(SceneCheckFaults, AMissingTemplateIsNamed) {
    Obj("Room2/Enemies")["template"] = "NoSuchEnemies";
    const auto problems = Check();
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find("NoSuchEnemies"), std::string::npos) << problems[0];
}

// A rule for a component type the game has not built yet is skipped; one it has is enforced.
TEST_F(SceneCheckFaults, RulesSwitchOnWithTheirType) {
    // The rules are changed in memory only, so this test calls CheckScene itself; Check() would
    // load them from disk again.
    json rules = scenecheck::LoadRules(assets_.root());
    rules["level"]["one"] = json::array({"NoSuchComponentYet", "Audio_Manager"});
    const std::string file = assets_.Write("scenes/level9.json", scene_.dump());
    // The arena passes although nothing in it has the unknown type, which shows that this entry is
    // skipped.
    EXPECT_EQ(Joined(scenecheck::CheckScene(assets_.root(), {file, -1, scenecheck::Kind::Level}, rules)), "");
    auto& objs = scene_["objects"];
    for (size_t i = 0; i < objs.size(); ++i)
        if (objs[i]["name"] == "AudioManager") objs.erase(i);
    // Same path, new text: the second check must see the edited scene, not what it read from this
    // file before.
    assets_.Write("scenes/level9.json", scene_.dump());
    const auto problems = scenecheck::CheckScene(assets_.root(), {file, -1, scenecheck::Kind::Level}, rules);
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find("Audio_Manager: a level holds exactly one"), std::string::npos) << problems[0];
}

// An object added to a template copy under the name of one the copy has elsewhere is most often
// an override at the wrong path: one warning naming the file, the object and the template's
// object of that name. Right paths, new names and plain objects give none.
struct Misplaced {
    const char* name;
    std::function<void(json& objects, const testing_support::TempAssets& assets)> apply;
    const char* file;    // the file the line names, below the asset root ("" for no warning)
    const char* object;  // the added object
    const char* templateObject;
};

void PrintTo(const Misplaced& m, std::ostream* os) { *os << m.name; }

json TitleText(const char* text) { return {{"name", "Title"}, {"components", {{"Text", {{"text", text}}}}}}; }

const Misplaced kMisplaced[] = {
    {"StepLeftOut",
     [](json& t, const auto&) { Obj(t, "DiedMenu")["children"] = json::array({TitleText("Caught")}); },
     "scenes/level9.json", "DiedMenu/Title", "DiedMenu/DiedPanel/Title"},
    {"StepMisspelt",
     [](json& t, const auto&) {
         Obj(t, "DiedMenu")["children"] = json::array({{{"name", "DiedPanl"}, {"children", json::array({TitleText("Caught")})}}});
     },
     "scenes/level9.json", "DiedMenu/DiedPanl/Title", "DiedMenu/DiedPanel/Title"},
    {"CopyBesideTheTemplatesOwn",
     [](json& t, const auto& assets) {
         assets.Write("templates/Note.json", R"({"name": "Note"})");
         Obj(t, "DiedMenu")["children"] = json::array(
             {{{"name", "DiedPanel"}, {"children", json::array({{{"name", "Title"}, {"template", "Note"}}})}}});
     },
     "scenes/level9.json", "DiedMenu/DiedPanel/Title", "DiedMenu/DiedPanel/Title"},
    {"InATemplatesOwnFileOnceForTwoCopies",
     [](json& t, const auto& assets) {
         assets.Write("templates/Badge.json", R"({"name": "Badge", "children": [
             {"name": "Inner", "children": [{"name": "Caption"}]}]})");
         assets.Write("templates/Card.json", R"({"name": "Card", "children": [
             {"name": "Badge", "template": "Badge", "children": [{"name": "Caption"}]}]})");
         t.push_back({{"name", "Card1"}, {"template", "Card"}});
         t.push_back({{"name", "Card2"}, {"template", "Card"}});
     },
     "templates/Card.json", "Card/Badge/Caption", "Card/Badge/Inner/Caption"},
    {"RightPath",
     [](json& t, const auto&) {
         Obj(t, "DiedMenu")["children"] = json::array({{{"name", "DiedPanel"}, {"children", json::array({TitleText("Caught")})}}});
     },
     "", "", ""},
    {"NewName",
     [](json& t, const auto&) {
         Obj(t, "DiedMenu")["children"] = json::array(
             {{{"name", "DiedPanel"}, {"children", json::array({{{"name", "Subtitle"}}})}}});
     },
     "", "", ""},
    {"PlainObjectsAreNotCompared",
     [](json& t, const auto&) { t.push_back({{"name", "Notes"}, {"children", json::array({TitleText("Caught")})}}); },
     "", "", ""},
};

class SceneCheckMisplaced : public SceneCheckFaults, public ::testing::WithParamInterface<Misplaced> {};

TEST_P(SceneCheckMisplaced, IsOneWarningNamingFileObjectAndTheTemplatesObject) {
    GetParam().apply(scene_["objects"], assets_);
    const std::string file = assets_.Write("scenes/level9.json", scene_.dump());
    const auto warnings = scenecheck::WarnScene(assets_.root(), {file, -1, scenecheck::Kind::Level});
    if (!*GetParam().file) {
        EXPECT_EQ(Joined(warnings), "");
        return;
    }
    ASSERT_EQ(warnings.size(), 1u) << Joined(warnings);
    const std::string& line = warnings[0];
    EXPECT_EQ(line.rfind((fs::path(assets_.root()) / GetParam().file).string() + ": warning: ", 0), 0u) << line;
    EXPECT_NE(line.find(std::string("object '") + GetParam().object + "'"), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("'") + GetParam().templateObject + "' by that name"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneCheckMisplaced, ::testing::ValuesIn(kMisplaced),
                         [](const auto& p) { return std::string(p.param.name); });

// A warning is printed but, alone, leaves the exit status 0; a problem makes it 1.
TEST_F(SceneCheckFaults, WarningsAlonePassTheCommand) {
    auto run = [&] {
        const std::string file = assets_.Write("scenes/level9.json", scene_.dump());
        return testing_support::RunProgram(SCHILDWACHT_SCENECHECK, {"--assets", assets_.root(), file});
    };
    Obj("DiedMenu")["children"] = json::array({TitleText("Caught")});
    const auto warned = run();
    EXPECT_EQ(warned.status, 0) << warned.output;
    EXPECT_NE(warned.output.find("warning: object 'DiedMenu/Title'"), std::string::npos) << warned.output;
    EXPECT_NE(warned.output.find("1 warning(s)"), std::string::npos) << warned.output;
    Obj("Player")["layer"] = 0;
    const auto failed = run();
    EXPECT_EQ(failed.status, 1) << failed.output;
    EXPECT_NE(failed.output.find("warning: object 'DiedMenu/Title'"), std::string::npos) << failed.output;
}

TEST(SceneCheck, LevelsAreTheBuildListsAndLevelFiles) {
    testing_support::TempAssets a;
    a.Write("scenes/build.json", R"({"scenes": ["Menu.json", "A.json"]})");
    a.Write("scenes/Menu.json", "{}");
    a.Write("scenes/A.json", "{}");
    a.Write("scenes/Level7.json", "{}");
    a.Write("scenes/other.json", "{}");
    a.Write("scenes/old/level3.json", "{}");
    const auto scenes = scenecheck::ScenesOf(a.root());
    // Six files are written, but build.json is the list and not a scene, which leaves five.
    ASSERT_EQ(scenes.size(), 5u);
    std::map<std::string, std::pair<int, scenecheck::Kind>> got;
    // Keyed by bare file name, which works because the five names differ even across folders.
    for (const auto& s : scenes) got[fs::path(s.path).filename().string()] = {s.buildIndex, s.kind};
    EXPECT_EQ(got["Menu.json"], std::make_pair(0, scenecheck::Kind::Other));
    // A.json counts as a level through its place in the build list, while Level7.json and
    // level3.json do so by name with index -1. Menu.json is listed too, but at index 0 it is no
    // level.
    EXPECT_EQ(got["A.json"], std::make_pair(1, scenecheck::Kind::Level));
    EXPECT_EQ(got["Level7.json"], std::make_pair(-1, scenecheck::Kind::Level));
    EXPECT_EQ(got["other.json"], std::make_pair(-1, scenecheck::Kind::Other));
    EXPECT_EQ(got["level3.json"], std::make_pair(-1, scenecheck::Kind::Level)) << "scene folders are read too";
}

}  // namespace

namespace {

// The boss level: the end trigger must wait inactive, or the exit would open before the fight.
TEST(SceneCheckBoss, AnEndTriggerAwakeFromTheStartIsNamed) {
    testing_support::TempAssets a;
    fs::copy(kAssets, a.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::ifstream in(kAssets + "/scenes/level5.json");
    json scene = json::parse(in);
    const json rules = scenecheck::LoadRules(a.root());
    const std::string file = a.Write("scenes/level5.json", scene.dump());
    // The unchanged level must pass first, so that the one line found later can come only from the
    // flag set below.
    ASSERT_EQ(Joined(scenecheck::CheckScene(a.root(), {file, 5, scenecheck::Kind::Level}, rules)), "");
    Obj(scene["objects"], "Room2/EndTrigger")["active"] = true;
    a.Write("scenes/level5.json", scene.dump());
    const auto problems = scenecheck::CheckScene(a.root(), {file, 5, scenecheck::Kind::Level}, rules);
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    // Object and field are matched as one piece here, which also fixes their order and the
    // punctuation between them.
    EXPECT_NE(problems[0].find("object 'Room2/EndTrigger': active"), std::string::npos) << problems[0];
}

}  // namespace
