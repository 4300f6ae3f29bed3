/*
 * Runs the game binary without a window on the arena scene, feeds it scripted input and judges the
 * run by the trace it leaves. The script also names the values to watch, and the checks read them
 * at moments chosen around the scripted actions, so action times and check times have to be
 * changed together.
 */
#include <gtest/gtest.h>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::RunGame;
using testing_support::TraceLines;

// The arena played by a script: the player moves, dashes and fires; the shield regrows after
// its wait while the health number drops by its cost.
TEST(ArenaPlayer, MovesDashesFiresAndTheShieldRegrows) {
    testing_support::TempAssets out;  // a scratch folder for the script, trace and picture
    const std::string script = out.Write("play.json", R"({
      "actions": [
        {"at": 0.2, "joystick": [0.9, 0.3]},
        {"at": 0.8, "click": "PlayerUI/DashButton"},
        {"at": 1.2, "click": "PlayerUI/FireButton"},
        {"at": 1.3, "joystick": [0, 0]}
      ],
      "watch": ["Player.position", "Player:LivesManager.currentLives", "Player:BulletManager.hasShield",
                "Player:TrailRenderer.emitting"],
      "every": 0.1})");
    const std::string trace = out.root() + "/t.jsonl", shot = out.root() + "/shot.png";
    auto r = RunGame({"--headless", "--scene-file", std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/arena.json",
                      "--seconds", "4", "--script", script, "--trace", trace, "--screenshot", shot,
                      "--screenshot-at", "0.9"});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<nlohmann::json> watches;
    for (const auto& l : TraceLines(trace))
        if (l.contains("watch")) watches.push_back(l);
    // Four seconds at one watch per 0.1 s give about 40. The check also keeps the lookup below
    // from reading an empty list.
    ASSERT_GE(watches.size(), 30u);
    // Finds the first watch at or after t, or the last one if the trace ends earlier. The small
    // tolerance accepts a time stored a hair below t.
    auto at = [&](double t) -> const nlohmann::json& {
        for (const auto& w : watches)
            if (w["t"].get<double>() >= t - 1e-6) return w["watch"];
        return watches.back()["watch"];
    };
    // Both samples lie before the dash at 0.8, so the distance comes from the stick alone.
    const double x0 = at(0.1)["Player.position"][0], x1 = at(0.7)["Player.position"][0];
    EXPECT_GT(x1 - x0, 1.5) << "the stick moves the player";
    bool trail = false;
    // The trail may show only briefly, so one sample with it in this window is enough.
    for (const auto& w : watches)
        if (w["t"].get<double>() > 0.8 && w["t"].get<double>() < 1.1) trail = trail || w["watch"]["Player:TrailRenderer.emitting"];
    EXPECT_TRUE(trail) << "the dash is fast enough for the trail";
    EXPECT_TRUE(at(1.1)["Player:BulletManager.hasShield"]);
    EXPECT_FALSE(at(1.3)["Player:BulletManager.hasShield"]) << "firing spends the shield";
    EXPECT_LT(at(1.3)["Player:LivesManager.currentLives"].get<double>(), 100.0) << "the new shield costs health";
    EXPECT_TRUE(at(3.0)["Player:BulletManager.hasShield"]) << "and grows back";
    EXPECT_GT(testing_support::ReadFile(shot).size(), 1000u);
}
