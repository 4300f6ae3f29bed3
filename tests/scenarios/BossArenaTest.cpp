#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using nlohmann::json;
using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TraceLines;

namespace {

// The scripted player of BossArenaPlay.json uses only the joystick, the dash button and the fire
// button: it walks into the boss room, stands in the gap of the boss's fan of volleys and fires
// whenever its shield is back, steps off the eyes' locked lines and dashes away from bugs that
// blow up beside it. tools/bossrun/plan_boss_run.py made it by playing; re-run that tool when the
// boss, the arena or the player's movement changes.
const char* const kBoss = "BossRoom/Enemies/Boss";

std::string W(const char* suffix) { return std::string(kBoss) + suffix; }

struct BossFrame {
    double t;
    json w;
};

}  // namespace

TEST(BossArena, AScriptedPlayerShootsTheBossDownThroughItsThreePhases) {
    testing_support::TempAssets out;
    json script = json::parse(ReadFile(std::string(SCHILDWACHT_SOURCE_DIR) + "/tests/scenarios/BossArenaPlay.json"));
    for (const json& a : script["actions"]) {
        const bool stick = a.contains("joystick");
        const bool button = a.contains("click") && (a["click"] == "PlayerUI/FireButton" || a["click"] == "PlayerUI/DashButton");
        ASSERT_TRUE(stick || button) << "only the joystick, dash and fire: " << a.dump();
    }
    script["watch"] = {W(":BossEnemy.isFirstPhase"), W(":BossEnemy.isSecondPhase"), W(":BossEnemy.isThirdPhase"),
                       W(":BossLives.totalLives"), W(".position"), ":turretBullet.position",
                       "BossBar.active", "BossBar/Fill:HealthBarManager.BarLength", "BossBar/Percent:Text.text",
                       "BossRoom/EndTrigger.active", "BossRoom/ExitDoor.position", "Player:LivesManager.currentLives",
                       ":CombatRaumManager.enemyCounter"};
    script["every"] = 0.05;
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene-file", std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/boss-arena.json",
                      "--seconds", "57", "--script", out.Write("play.json", script.dump()), "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<BossFrame> fs;
    std::vector<std::pair<double, std::string>> lines;
    for (const auto& l : TraceLines(trace)) {
        if (l.contains("watch")) fs.push_back({l["t"].get<double>(), l["watch"]});
        if (l.contains("log")) {
            EXPECT_EQ(l["log"], "info") << l.dump();
            lines.emplace_back(l["t"].get<double>(), l["text"].get<std::string>());
        }
    }
    ASSERT_GT(fs.size(), 1000u);
    auto first = [&](auto pred) -> const BossFrame* {
        for (const BossFrame& f : fs)
            if (pred(f.w)) return &f;
        return nullptr;
    };
    auto firstLine = [&](const std::string& text) {
        for (const auto& [t, s] : lines)
            if (s == text) return t;
        return -1.0;
    };

    // The three phases, in order, each while the boss is still there.
    const BossFrame* one = first([](const json& w) { return w[W(":BossEnemy.isFirstPhase")] == true; });
    const BossFrame* two = first([](const json& w) { return w[W(":BossEnemy.isSecondPhase")] == true; });
    const BossFrame* three = first([](const json& w) { return w[W(":BossEnemy.isThirdPhase")] == true; });
    ASSERT_TRUE(one && two && three);
    EXPECT_LT(one->t, two->t);
    EXPECT_LT(two->t, three->t);
    EXPECT_LT(two->w[W(":BossLives.totalLives")].get<double>(), 20);
    EXPECT_GE(two->w[W(":BossLives.totalLives")].get<double>(), 18) << "the phase came with the hit below 20";
    EXPECT_LT(three->w[W(":BossLives.totalLives")].get<double>(), 10);

    // Phase one: volleys fly, and a volley bullet is seen moving before the eyes ever fire.
    std::vector<json> bullets;
    for (const BossFrame& f : fs)
        if (f.t > one->t && f.t < two->t && !f.w[":turretBullet.position"].is_null()) bullets.push_back(f.w[":turretBullet.position"]);
    ASSERT_GT(bullets.size(), 10u);
    EXPECT_NE(bullets.front(), bullets.back());

    // Phase two: the eyes' shots ("Shoot_" from eye 2), none before it. Phase three: the stream.
    const double eyes = firstLine("Shoot_");
    ASSERT_GT(eyes, 0);
    EXPECT_GT(eyes, two->t);
    const double stream = firstLine("1");
    ASSERT_GT(stream, 0);
    EXPECT_GE(stream, three->t - 0.05);
    std::vector<std::string> streamLines;
    for (const auto& [t, s] : lines)
        if (t >= stream && (s == "1" || s == "2" || s == "3" || s == "dadadadad")) streamLines.push_back(s);
    ASSERT_GE(streamLines.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(streamLines.begin(), streamLines.begin() + 7),
              (std::vector<std::string>{"1", "dadadadad", "2", "1", "dadadadad", "2", "3"}));

    // The bar only falls, from full to its last point.
    const BossFrame* shown = first([](const json& w) { return w["BossBar.active"] == true; });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->w["BossBar/Percent:Text.text"], "100");
    double bar = 1;
    for (const BossFrame& f : fs) {
        const double now = f.w["BossBar/Fill:HealthBarManager.BarLength"].get<double>();
        EXPECT_LE(now, bar + 1e-6) << "t " << f.t;
        bar = now;
    }
    EXPECT_NEAR(bar, 1.0 / 30, 1e-4);

    // The death: the boss is removed, its bar hidden, the end trigger on and the exit opening;
    // the player lived through it.
    const BossFrame* gone = first([](const json& w) { return w[W(".position")].is_null(); });
    ASSERT_NE(gone, nullptr) << "the boss was not shot down";
    EXPECT_GT(gone->t, three->t);
    EXPECT_EQ(gone->w["BossRoom/EndTrigger.active"], true);
    EXPECT_EQ(gone->w["BossBar.active"], false);
    EXPECT_EQ(fs.back().w["BossRoom/EndTrigger.active"], true);
    EXPECT_GT(fs.back().w["BossRoom/ExitDoor.position"][1].get<double>(), 2.0) << "the exit door slid open";
    for (const BossFrame& f : fs) {
        if (f.t > gone->t) break;
        ASSERT_GT(f.w["Player:LivesManager.currentLives"].get<double>(), 0) << "t " << f.t;
        EXPECT_FALSE(f.w["BossRoom/EndTrigger.active"] == true && f.w[W(".position")].is_array()) << "t " << f.t;
    }
}
