// Each authored level played room by room, from its place in the build list: the player is put on each room's entry trigger, the
// room wakes, whatever enemy health is alive is shot down (turrets, snipers and bugs alike,
// first found first), and the room must clear, its door open and the manager's counts return
// to zero before the next room (the boss is hit until it falls); at the end the exit leads on
// to the next scene. The script is built from
// the level file itself, so a level whose rooms cannot be cleared fails here by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using nlohmann::json;
using testing_support::RunGame;
using testing_support::TraceLines;

namespace {

const std::string kScenes = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/";

// World positions of a scene's objects by path (positions add up; the levels use no rotation).
void Positions(const json& objects, const std::string& parent, double px, double py,
               std::map<std::string, std::array<double, 2>>& out) {
    for (const json& o : objects) {
        const std::string path = parent.empty() ? o["name"].get<std::string>() : parent + "/" + o["name"].get<std::string>();
        double x = px, y = py;
        if (o.contains("position")) x += o["position"][0].get<double>(), y += o["position"][1].get<double>();
        out[path] = {x, y};
        if (o.contains("children")) Positions(o["children"], path, x, y, out);
    }
}

// A level's scripted run from time t: put on each room's entry trigger, shoot down what lives,
// then put on the exit. Adds the actions, and the room doors to watch with the times by which
// they must be open; returns the time the exit is reached.
struct LevelPlan {
    std::map<std::string, std::array<double, 2>> at;   // object positions of the level
    std::vector<std::pair<int, double>> cleared;        // room, time by which its door must be open
    double exitAt = 0;
};

LevelPlan PlanLevel(int level, double t, json& actions, json& watch) {
    LevelPlan plan;
    const std::string file = kScenes + "level" + std::to_string(level) + ".json";
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    if (!in) return plan;
    Positions(json::parse(in)["objects"], "", 0, 0, plan.at);
    auto& at = plan.at;
    auto put = [&](double when, const std::string& path) {
        EXPECT_TRUE(at.count(path)) << path;
        actions.push_back({{"at", when}, {"set", "Player.position"}, {"value", {at[path][0], at[path][1]}}});
    };
    // Level 1's shield chamber opens its door without a fight: the unlock (pull, two waits)
    // and the cleared sequence it starts take about 6 s.
    if (at.count("Room1/UnlockSpot") && !at.count("Room1/EntryTrigger")) {
        put(t, "Room1/UnlockSpot");
        t += 7;
        put(t, "Room1/ExitOpenTrigger");
        t += 2;
    }
    for (int k = 1; k <= 3; ++k) {
        const std::string room = "Room" + std::to_string(k);
        if (!at.count(room + "/EntryTrigger")) continue;
        const std::string door = room + "/ExitDoor.position";
        if (std::find(watch.begin(), watch.end(), json(door)) == watch.end()) watch.push_back(door);
        put(t, room + "/EntryTrigger");
        // The entry sequence hands control back after 3 s; then shoot down what lives.
        for (double s = t + 3.5; s < t + 13; s += 0.25) {
            actions.push_back({{"at", s}, {"call", ":EnemyLives.DamageEnemy"}, {"args", {500}}});
            actions.push_back({{"at", s}, {"call", ":BossLives.DamageBoss"}});
        }
        t += 20;
        plan.cleared.push_back({k, t - 0.5});
    }
    put(t, "Exit");
    plan.exitAt = t;
    return plan;
}

// Shots at a room that is already clear find nobody; any other error line is a fault.
bool ExpectedError(const json& l) {
    const std::string text = l["text"].get<std::string>();
    return text.find("no active EnemyLives") != std::string::npos || text.find("no active BossLives") != std::string::npos;
}

struct LevelCase {
    int level;
    int rooms;  // combat rooms, numbered from the first that has an entry trigger
};

class LevelPlaythrough : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelPlaythrough, EveryRoomClearsAndTheExitLeadsOn) {
    const LevelCase c = GetParam();
    json actions = json::array();
    json watch = json::array({":CombatRaumManager.enemyCounter", ":CombatRaumManager.bombCounter",
                              "Player:Player_Movement.HasPlayerControl"});
    LevelPlan plan = PlanLevel(c.level, 0.5, actions, watch);
    auto& at = plan.at;
    const auto& cleared = plan.cleared;
    ASSERT_EQ(static_cast<int>(cleared.size()), c.rooms);
    const double t = plan.exitAt + 3;  // the exit's fade-out, then the next scene

    testing_support::TempAssets out;
    const std::string script = out.Write("play.json", json{{"actions", actions}, {"watch", watch}, {"every", 0.25}}.dump());
    const std::string trace = out.root() + "/t.jsonl";
    // By build index, as the game plays it, so that the exit leads on to the next scene.
    auto r = RunGame({"--headless", "--scene", std::to_string(c.level), "--seconds", std::to_string(t), "--script",
                      script, "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<std::pair<double, json>> ws;
    std::vector<int> scenes;
    for (const auto& l : TraceLines(trace)) {
        if (l.contains("scene")) scenes.push_back(l["scene"].get<int>());
        if (l.contains("log") && l["log"] == "error" && !ExpectedError(l)) ADD_FAILURE() << l.dump();
        if (l.contains("watch")) ws.push_back({l["t"].get<double>(), l["watch"]});
    }
    ASSERT_FALSE(ws.empty());
    auto when = [&](double time) -> const json& {
        for (const auto& [wt, w] : ws)
            if (wt >= time - 1e-6) return w;
        return ws.back().second;
    };
    for (const auto& [k, by] : cleared) {
        const std::string door = "Room" + std::to_string(k) + "/ExitDoor";
        const json& w = when(by);
        const json& p = w[door + ".position"];
        const auto& hide = at[door + "Hide"];
        EXPECT_LT(std::hypot(p[0].get<double>() - hide[0], p[1].get<double>() - hide[1]), 0.5)
            << "level " << c.level << " room " << k << ": its door is not open by " << by << " s";
        EXPECT_EQ(w[":CombatRaumManager.enemyCounter"], 0) << "level " << c.level << " room " << k;
        EXPECT_EQ(w[":CombatRaumManager.bombCounter"], 0) << "level " << c.level << " room " << k;
        EXPECT_TRUE(w["Player:Player_Movement.HasPlayerControl"].get<bool>()) << "level " << c.level << " room " << k;
    }
    // The last level leads back to the main menu (which then shows the credits).
    const std::vector<int> expected = {c.level, c.level == 5 ? 0 : c.level + 1};
    EXPECT_EQ(scenes, expected) << "level " << c.level << ": the scenes loaded";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlaythrough,
                         ::testing::Values(LevelCase{1, 2}, LevelCase{2, 2}, LevelCase{3, 3}, LevelCase{4, 2}, LevelCase{5, 2}),
                         [](const auto& p) { return "Level" + std::to_string(p.param.level); });

}  // namespace

namespace {

// The whole game as a player goes through it: Play on the main menu, the five levels one after
// the other, each through its exit, and back at the menu the credits.
TEST(GameRun, FromTheMenuThroughAllFiveLevelsToTheCredits) {
    json actions = json::array({{{"at", 0.5}, {"click", "MainMenu/PlayButton"}}});
    json watch = json::array({"MainMenu/CreditsPanel.active"});
    double t = 0.5 + 0.6 + 1.0;  // the fade-out, the load, a moment of the new level
    for (int level = 1; level <= 5; ++level) t = PlanLevel(level, t, actions, watch).exitAt + 0.6 + 1.0;
    t += 1;

    testing_support::TempAssets out;
    const std::string script = out.Write("run.json", json{{"actions", actions}, {"watch", watch}, {"every", 0.5}}.dump());
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene", "0", "--seconds", std::to_string(t), "--script", script, "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<int> scenes;
    json last, end;
    for (const auto& l : TraceLines(trace)) {
        if (l.contains("scene")) scenes.push_back(l["scene"].get<int>());
        if (l.contains("watch")) last = l["watch"];
        if (l.contains("end")) end = l["end"];
        // A watched path of a scene not loaded yet reads null; errors other than stray shots fail.
        if (l.contains("log") && l["log"] == "error" && !ExpectedError(l)) ADD_FAILURE() << l.dump();
    }
    EXPECT_EQ(scenes, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(last["MainMenu/CreditsPanel.active"], true) << "the finished game opens the credits";
    for (int level = 1; level <= 5; ++level)
        EXPECT_EQ(end["prefs"]["isDone" + std::to_string(level)], 1) << "level " << level << " finished";
}

}  // namespace

namespace {

// A room clears when both its counts reach zero. Bugs alone can hit zero between two of a
// nest's bugs, so a room clears only by a kill when it holds a counted enemy (a turret, a
// sniper, the boss's companion) or when its nests are all in their tutorial mode (each one
// bug, counted from the start).
json Components(const json& o) {
    json c = o.value("components", json::object());
    if (o.contains("template")) {
        std::ifstream in(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/templates/" + o["template"].get<std::string>() + ".json");
        if (in) c.update(json::parse(in).value("components", json::object()));
    }
    return c;
}

TEST(LevelRooms, EveryCombatRoomOfEveryLevelClearsOnlyByAKill) {
    for (int level = 1; level <= 5; ++level) {
        std::ifstream in(kScenes + "level" + std::to_string(level) + ".json");
        ASSERT_TRUE(in) << level;
        const json scene = json::parse(in);
        int rooms = 0;
        for (const json& room : scene["objects"]) {
            if (room["name"].get<std::string>().rfind("Room", 0) != 0 || !room.contains("children")) continue;
            for (const json& group : room["children"]) {
                if (group["name"] != "Enemies") continue;
                ++rooms;
                bool counted = false;
                int nests = 0, tutorial = 0;
                for (const json& e : group.value("children", json::array())) {
                    const json c = Components(e);
                    if (c.contains("Static_Turret_Enemy") || c.contains("SniperEnemy") || c.contains("BossRoomCompanion"))
                        counted = true;
                    if (c.contains("Bombspawner")) {
                        ++nests;
                        if (c["Bombspawner"].value("isTutorialLevel", false)) ++tutorial;
                    }
                }
                EXPECT_TRUE(counted || (nests > 0 && tutorial == nests))
                    << "level " << level << " " << room["name"] << ": no counted enemy, and " << nests - tutorial
                    << " of its " << nests << " nests keep spawning, so it can clear with no kill";
            }
        }
        EXPECT_GE(rooms, 2) << "level " << level << ": its combat rooms were found";
    }
}

}  // namespace

// Before its unlock spot the first level's player has no shield, so the fire button shoots
// nothing and the shield stays down.
TEST(LevelOne, TheFireButtonShootsNothingBeforeTheShieldIsUnlocked) {
    testing_support::TempAssets out;
    const json script = {{"actions", {{{"at", 1.0}, {"click", "PlayerUI/FireButton"}}}},
                         {"watch", {":PlayerBullet.position", "Player:BulletManager.hasShield"}},
                         {"every", 0.25}};
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene", "1", "--seconds", "2", "--script", out.Write("fire.json", script.dump()),
                      "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;
    int watches = 0;
    for (const auto& l : TraceLines(trace)) {
        if (!l.contains("watch")) continue;
        ++watches;
        EXPECT_TRUE(l["watch"][":PlayerBullet.position"].is_null()) << l.dump();
        EXPECT_EQ(l["watch"]["Player:BulletManager.hasShield"], false) << l.dump();
    }
    EXPECT_GT(watches, 4);
}
