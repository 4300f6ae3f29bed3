#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using nlohmann::json;
using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TraceLines;

namespace {

struct Watch {
    double t;
    json w;
};

const json& At(const std::vector<Watch>& ws, double t) {
    for (const Watch& w : ws)
        if (w.t >= t - 1e-6) return w.w;
    return ws.back().w;
}

std::string Asset(const std::string& relative) { return std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/" + relative; }

}  // namespace

// The arena's room 1 with its two bomb spawners behind a pillar. The player walks in and stays
// by the entrance facing the pillar's upper end, firing whenever the shield is back. Each
// spawner's waiting bug wakes, one more bug comes after the interval, and then the script
// stretches the interval so the room can be emptied. The bugs come round the pillar; some are
// shot on the way, the others blow up next to the player; the death that leaves none alive
// stops the spawners and opens the exit door.
TEST(ArenaBombRoom, BugsComeOnTimeRoundThePillarAreShotOrBlowUpAndTheLastDeathOpensTheRoom) {
    const json enemies = json::parse(ReadFile(Asset("templates/ArenaRoom1Enemies.json")));
    std::vector<double> wakes;
    double interval = 0;
    for (const json& s : enemies["children"]) {
        wakes.push_back(s["components"]["Bombspawner"]["inactiveTime"].get<double>());
        interval = s["components"]["Bombspawner"]["spawnTime"].get<double>();  // no difficulty stored
    }
    ASSERT_EQ(wakes.size(), 2u);
    double afterDeath = -1;
    const json arena = json::parse(ReadFile(Asset("scenes/arena.json")));
    for (const json& o : arena["objects"])
        if (o.value("name", "") == "RoomManager")
            afterDeath = o["components"]["CombatRaumManager"]["waitTimeAfterEnemyDeath"].get<double>();
    ASSERT_GE(afterDeath, 0);

    testing_support::TempAssets out;
    const std::string script = out.Write("bombs.json", R"({
      "actions": [
        {"at": 0.2, "joystick": [1, -0.12]},
        {"at": 2.0, "joystick": [1, 0.12]},
        {"at": 8.0, "joystick": [0.92, 0.39]},
        {"at": 8.04, "joystick": [0, 0]},
        {"at": 9.5, "click": "PlayerUI/FireButton"},
        {"at": 10.0, "set": "Room1/Enemies/BombSpawner1:Bombspawner.spawnTime", "value": 1000},
        {"at": 10.0, "set": "Room1/Enemies/BombSpawner2:Bombspawner.spawnTime", "value": 1000},
        {"at": 11.0, "click": "PlayerUI/FireButton"},
        {"at": 12.5, "click": "PlayerUI/FireButton"},
        {"at": 14.0, "click": "PlayerUI/FireButton"},
        {"at": 15.5, "click": "PlayerUI/FireButton"},
        {"at": 17.0, "click": "PlayerUI/FireButton"}
      ],
      "watch": ["Player.position", "Player:LivesManager.currentLives", ":CombatRaumManager.bombCounter",
                "Room1/Enemies.active", "Room1/ExitOpenTrigger.active", "Room1/ExitDoor.position",
                ":NavMeshAgent.velocity"],
      "every": 0.01})");
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene-file", Asset("scenes/arena.json"), "--seconds", "25", "--script", script,
                      "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<Watch> ws;  // one per frame
    for (const auto& l : TraceLines(trace)) {
        if (l.contains("log") && l["log"] == "error") ADD_FAILURE() << "error line: " << l.dump();
        if (l.contains("watch")) ws.push_back({l["t"].get<double>(), l["watch"]});
    }
    ASSERT_GT(ws.size(), 1400u);
    auto bombs = [](const json& w) { return w[":CombatRaumManager.bombCounter"].get<int>(); };
    auto health = [](const json& w) { return w["Player:LivesManager.currentLives"].get<double>(); };

    double woke = -1;
    for (const Watch& w : ws)
        if (w.w["Room1/Enemies.active"].get<bool>()) {
            woke = w.t;
            break;
        }
    ASSERT_GT(woke, 5) << "the room's enemies wake after the walk in and the zoom";
    ASSERT_LT(woke, 8) << "the script's later steps expect the room awake by then";
    EXPECT_EQ(bombs(At(ws, woke + 0.05)), 2) << "each spawner's waiting bug, counted in";

    // Rises and falls of the bomb count after the first two bugs, and the blasts on the player.
    std::vector<double> spawns, deaths, blasts;
    for (size_t i = 1; i < ws.size(); ++i) {
        if (ws[i].t < woke + 0.1) continue;
        const int d = bombs(ws[i].w) - bombs(ws[i - 1].w);
        if (d > 0) spawns.push_back(ws[i].t);
        if (d < 0) deaths.push_back(ws[i].t);
        if (health(ws[i - 1].w) - health(ws[i].w) > 15) blasts.push_back(ws[i].t);
    }
    ASSERT_EQ(spawns.size(), 2u) << "one bug per spawner after its interval, then the stretched interval";
    std::sort(wakes.begin(), wakes.end());
    for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(spawns[k] - woke, wakes[k] + interval, 0.05) << "bug " << k + 3;
    EXPECT_EQ(deaths.size(), 4u);

    // The first bug starts up and to the right of the player with the pillar in between: it
    // heads up and left, for the pillar's upper end, although the player stands lower down.
    const json& walking = At(ws, woke + wakes[0] + 0.5);
    EXPECT_LT(walking[":NavMeshAgent.velocity"][0].get<double>(), -1);
    EXPECT_GT(walking[":NavMeshAgent.velocity"][1].get<double>(), 0.5);

    EXPECT_GE(blasts.size(), 1u) << "some bugs reach the player and blow up";
    const auto shot = std::count_if(deaths.begin(), deaths.end(), [&](double t) {
        return std::none_of(blasts.begin(), blasts.end(), [&](double b) { return b >= t && b < t + 0.8; });
    });
    EXPECT_GE(shot, 1) << "a bug that dies far from the player was shot";

    // The last death empties the room: the exit opens after the room manager's wait.
    const double last = deaths.back();
    EXPECT_EQ(bombs(At(ws, last)), 0);
    EXPECT_FALSE(At(ws, last + afterDeath - 0.05)["Room1/ExitOpenTrigger.active"]);
    EXPECT_TRUE(At(ws, last + afterDeath + 0.05)["Room1/ExitOpenTrigger.active"]);
    EXPECT_EQ(bombs(ws.back().w), 0) << "the spawners were stopped";
    EXPECT_GT(ws.back().w["Room1/ExitDoor.position"][1].get<double>(), 2.0) << "the exit door slid open";
}
