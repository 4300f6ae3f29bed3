#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using nlohmann::json;
using testing_support::RunGame;
using testing_support::TraceLines;

namespace {

// The arena's camera timings: the room manager zooms for 2 s, waits 1 s more before handing
// control back, and waits 1 s after the last death before the door sequence.
constexpr double kZoom = 2, kSecondWait = 1, kAfterDeath = 1, kTick = 0.1, kSlack = kTick + 0.02;

struct RoomWatch {
    double t;
    json w;
};

// The first watch at or after `from` for which `pred` holds.
std::optional<double> FirstWhere(const std::vector<RoomWatch>& ws, double from,
                                 const std::function<bool(const json&)>& pred) {
    for (const RoomWatch& w : ws)
        if (w.t >= from - 1e-6 && pred(w.w)) return w.t;
    return std::nullopt;
}

const json& WatchAt(const std::vector<RoomWatch>& ws, double t) {
    for (const RoomWatch& w : ws)
        if (w.t >= t - 1e-6) return w.w;
    return ws.back().w;
}

}  // namespace

// The arena played from the start area into room 1: the door shuts behind the player, the
// full view shows the room, control returns; two enemies are counted in and killed through the
// room manager, the door camera shows the exit door sliding open, control returns, and the
// player walks on into room 2, which starts in turn. Room 1's own enemies are left asleep
// (the script empties the manager's list for it), so the run does not hang on how they fight.
TEST(ArenaRooms, WalkInClearRoomOneAndWalkOnIntoRoomTwo) {
    testing_support::TempAssets out;
    const std::string script = out.Write("rooms.json", R"({
      "actions": [
        {"at": 0.0, "set": ":CombatRaumManager.EnemiesRoom1", "value": []},
        {"at": 0.2, "joystick": [1, -0.12]},
        {"at": 2.0, "joystick": [1, 0.12]},
        {"at": 8.0, "call": ":CombatRaumManager.EnemySpawned"},
        {"at": 8.0, "call": ":CombatRaumManager.EnemySpawned"},
        {"at": 8.5, "call": ":CombatRaumManager.EnemyDied"},
        {"at": 9.0, "call": ":CombatRaumManager.EnemyDied"},
        {"at": 13.5, "joystick": [0.6, 1]},
        {"at": 14.3, "joystick": [1, 0]},
        {"at": 15.6, "joystick": [0.6, -1]},
        {"at": 16.4, "joystick": [1, 0]}
      ],
      "watch": ["Player.position", "Player:Player_Movement.HasPlayerControl", "Room1/Door.position",
                "Room1/ExitDoor.position", "Room1/ExitOpenTrigger.active",
                "MainCam:VirtualCamera.Priority", "Full1Cam:VirtualCamera.Priority",
                "Tür1Cam:VirtualCamera.Priority", "Full2Cam:VirtualCamera.Priority",
                ":CombatRaumManager.enemyCounter"],
      "every": 0.1})");
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene-file", std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/arena.json",
                      "--seconds", "19", "--script", script, "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<RoomWatch> ws;
    for (const auto& l : TraceLines(trace)) {
        if (l.contains("log") && l["log"] == "error") ADD_FAILURE() << l.dump();
        if (l.contains("watch")) ws.push_back({l["t"].get<double>(), l["watch"]});
    }
    ASSERT_GT(ws.size(), 150u);
    auto control = [](const json& w) { return w["Player:Player_Movement.HasPlayerControl"].get<bool>(); };
    auto y = [](const json& w, const char* path) { return w[path][1].get<double>(); };
    auto priority = [](const json& w, const char* cam) {
        return w[std::string(cam) + ":VirtualCamera.Priority"].get<int>();
    };

    // The door-open trigger in front of room 1 slides its door aside as the player comes near.
    const auto doorOpen = FirstWhere(ws, 0, [&](const json& w) { return y(w, "Room1/Door.position") > 2.5; });
    ASSERT_TRUE(doorOpen);

    // Entering: control goes inside room 1, past the door, and the door shuts behind.
    const auto entered = FirstWhere(ws, 0, [&](const json& w) { return !control(w); });
    ASSERT_TRUE(entered);
    ASSERT_LT(*entered, 7.0) << "the entry has to happen before the script counts the enemies in";
    const double x = WatchAt(ws, *entered)["Player.position"][0];
    EXPECT_GT(x, 16.4);
    EXPECT_LT(x, 19.5);
    EXPECT_EQ(priority(WatchAt(ws, *entered), "Full1Cam"), 1);
    EXPECT_EQ(priority(WatchAt(ws, *entered), "MainCam"), 0);
    EXPECT_LT(y(WatchAt(ws, *entered + kZoom), "Room1/Door.position"), 0.05) << "shut again while the room is shown";
    EXPECT_FALSE(control(WatchAt(ws, *entered + kZoom + kSecondWait - kSlack)));
    const json& back = WatchAt(ws, *entered + kZoom + kSecondWait + kSlack);
    EXPECT_TRUE(control(back));
    EXPECT_EQ(priority(back, "MainCam"), 1);
    EXPECT_EQ(priority(back, "Full1Cam"), 0);

    // Cleared by the second death at 9.0 s: the first left one enemy and nothing happened.
    EXPECT_EQ(WatchAt(ws, 8.7)[":CombatRaumManager.enemyCounter"], 1);
    EXPECT_TRUE(control(WatchAt(ws, 9.0 + kAfterDeath - kSlack)));
    const json& zoom = WatchAt(ws, 9.0 + kAfterDeath + kSlack);
    EXPECT_FALSE(control(zoom));
    EXPECT_EQ(priority(zoom, "Tür1Cam"), 1);
    EXPECT_EQ(priority(zoom, "MainCam"), 0);
    EXPECT_TRUE(zoom["Room1/ExitOpenTrigger.active"]);
    EXPECT_NEAR(y(WatchAt(ws, 9.0 + kAfterDeath + kZoom - kSlack), "Room1/ExitDoor.position"), 0, 1e-4);
    EXPECT_GT(y(WatchAt(ws, 9.0 + kAfterDeath + kZoom + kSecondWait - kSlack), "Room1/ExitDoor.position"), 2.0)
        << "slides open while the door camera shows it";
    EXPECT_FALSE(control(WatchAt(ws, 9.0 + kAfterDeath + kZoom + kSecondWait - kSlack)));
    const json& free = WatchAt(ws, 9.0 + kAfterDeath + kZoom + kSecondWait + kSlack);
    EXPECT_TRUE(control(free));
    EXPECT_EQ(priority(free, "MainCam"), 1);
    EXPECT_EQ(priority(free, "Tür1Cam"), 0);

    // Around the pillar and on through the open exit door: room 2 starts, and its entry shuts
    // that door again.
    const auto room2 = FirstWhere(ws, 13.5, [&](const json& w) { return priority(w, "Full2Cam") == 1; });
    ASSERT_TRUE(room2);
    EXPECT_GT(WatchAt(ws, *room2)["Player.position"][0].get<double>(), 35.0);
    EXPECT_FALSE(control(WatchAt(ws, *room2)));
    EXPECT_LT(y(ws.back().w, "Room1/ExitDoor.position"), 0.1);
}
