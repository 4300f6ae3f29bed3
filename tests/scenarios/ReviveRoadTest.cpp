// The road of a player through the services, by button clicks and the joystick only: the main
// menu, the settings (nightmare), the level select, a level where a turret kills the player,
// the local advert and the revive, the level's exit, the credits, the best time on the level
// button and in the leaderboard screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/LocalGamesService.h"
#include "support/RunBinary.h"
#include "support/TempAssets.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TraceLines;

TEST(ReviveRoad, MenuSettingsLevelDeathAdvertReviveExitAndBestTime) {
    // The game's assets with a build list of the menu, a first level and the road's level.
    testing_support::TempAssets out;
    const fs::path assets = fs::path(out.root()) / "assets";
    fs::copy(fs::path(SCHILDWACHT_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    const fs::path fixtures = fs::path(SCHILDWACHT_SOURCE_DIR) / "tests/scenarios/fixtures";
    fs::copy_file(fixtures / "ReviveLevel.json", assets / "scenes/ReviveLevel.json");
    const json build = json::parse(ReadFile((assets / "scenes/build.json").string()));
    out.Write("assets/scenes/build.json",
              json{{"scenes", {"MainMenu.json", build["scenes"][1], "ReviveLevel.json"}}}.dump());
    const std::string data = out.root() + "/data", trace = out.root() + "/t.jsonl";

    const auto r = RunGame({"--headless", "--assets", assets.string(), "--data-dir", data, "--seconds", "34",
                            "--script", (fixtures / "revive-road.json").string(), "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<std::string> adverts, errors;
    std::vector<int> scenes;
    std::vector<json> watches;
    json end;
    for (const json& l : TraceLines(trace)) {
        if (l.contains("scene")) scenes.push_back(l["scene"].get<int>());
        if (l.contains("watch")) watches.push_back(l["watch"]);
        if (l.contains("end")) end = l["end"];
        if (!l.contains("log")) continue;
        const std::string text = l["text"];
        if (l["log"] == "error") errors.push_back(text);
        else if (text.rfind("HandleRewarded", 0) == 0) adverts.push_back(text);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(scenes, (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(adverts, (std::vector<std::string>{"HandleRewardedAdLoaded event received",
                                                  "HandleRewardedAdOpening event received",
                                                  "HandleRewardedAdRewarded event received for 1 Revive",
                                                  "HandleRewardedAdClosed event received",
                                                  "HandleRewardedAdLoaded event received"}));

    // Dead, then revived to full health while still in the level.
    const auto died = std::find_if(watches.begin(), watches.end(),
                                   [](const json& w) { return w["DiedMenu/DiedPanel.active"] == true; });
    ASSERT_NE(died, watches.end());
    const auto revived = std::find_if(died, watches.end(), [](const json& w) {
        return w["DiedMenu/DiedPanel.active"] == false && w[":LivesManager.currentLives"].is_number() &&
               w[":LivesManager.currentLives"].get<double>() > 95;
    });
    ASSERT_NE(revived, watches.end()) << "no revive after the death";

    // The exit of the last scene: the time stored and posted, the credits once, nightmare kept.
    const json& prefs = end["prefs"];
    ASSERT_TRUE(prefs.contains("Highscore2"));
    const double best = prefs["Highscore2"].get<double>();
    EXPECT_GT(best, 10.0);
    EXPECT_EQ(prefs["isDone2"], 1);
    EXPECT_EQ(prefs["Difficulty"], 3);
    EXPECT_EQ(prefs["CompletedGame"], 0);
    EXPECT_TRUE(std::any_of(watches.begin(), watches.end(),
                            [](const json& w) { return w["MainMenu/CreditsPanel.active"] == true; }));

    const auto ms = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(static_cast<float>(best)) * 1000));
    const std::string shown = engine::platform::LocalGamesService::FormatTime(ms);
    const json& last = watches.back();
    EXPECT_EQ(last["MainMenu/LVPanel/Box/Level2/Label:Text.text"], "Level 2\nCrossfire\nBest time\n" + shown);
    EXPECT_EQ(last["LeaderboardScreen/Panel/Time:Text.text"], "Best time  " + shown);
    const json games = json::parse(ReadFile(data + "/games.json"));
    EXPECT_EQ(games["leaderboards"]["schildwacht.leaderboard.level2"], ms);
    EXPECT_EQ(games["achievements"]["schildwacht.achievement.level2"], 100.0);
}

}  // namespace
