#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using nlohmann::json;
using testing_support::RunGame;
using testing_support::TraceLines;

namespace {

// The scripted player: it slips past room 1 into room 2 (whose door is shut), lets the
// entry sequence wake the two turrets and the sniper, takes the northern turret's fire first
// with its back and then with its shield, and then shoots each enemy down from a spot where it
// aims at it. After the room opens it walks over the three pickups.
json Script() {
    json a = json::array();
    auto add = [&](double at, json action) {
        action["at"] = at;
        a.push_back(action);
    };
    // Room for the whole fight: the point is what hurts, not surviving it.
    add(0.05, {{"set", "Player:LivesManager.startLives"}, {"value", 200}});
    add(0.05, {{"set", "Player:LivesManager.currentLives"}, {"value", 200}});
    add(0.1, {{"set", "Player.position"}, {"value", {36.5, 0}}});
    add(0.1, {{"joystick", {1, 0.02}}});
    add(0.5, {{"joystick", {0, 0}}});
    // Back to the northern turret's line of fire, then facing it.
    add(3.7, {{"joystick", {-1, 0.02}}});
    add(3.8, {{"joystick", {0, 0}}});
    add(3.85, {{"set", "Player.position"}, {"value", {44, 4}}});
    add(7.0, {{"joystick", {1, 0.02}}});
    add(7.1, {{"joystick", {0, 0}}});
    add(7.15, {{"set", "Player.position"}, {"value", {44, 4}}});
    // Turn towards a target, stand, and press fire whenever the shield is back.
    auto fire = [&](double from, double to, json at, json stick) {
        add(from - 0.3, {{"joystick", stick}});
        add(from - 0.2, {{"joystick", {0, 0}}});
        add(from - 0.1, {{"set", "Player.position"}, {"value", at}});
        for (double t = from; t < to - 1e-6; t += 0.05) add(std::round(t * 100) / 100, {{"click", "PlayerUI/FireButton"}});
    };
    fire(9.3, 12.5, {43, 1}, {0.7, 0.7});      // the northern turret, up and to the right
    fire(12.9, 16.0, {43, -1}, {0.7, -0.7});   // the southern one, on its rotator
    fire(16.4, 19.2, {41, -2}, {1, 0.001});    // the sniper, standing while it aims
    const double pickups[3][2] = {{46, 4}, {46, -4}, {50, -2}};
    for (int i = 0; i < 3; ++i) add(27 + 0.6 * i, {{"set", "Player.position"}, {"value", {pickups[i][0], pickups[i][1]}}});
    return a;
}

const char* const kNorth = "Room2/Enemies/TurretNorth/Base/Hitbox:EnemyLives.myLives";
const char* const kSouth = "Room2/Enemies/TurretSouth/Base/Hitbox:EnemyLives.myLives";
const char* const kSniper = "Room2/Enemies/Sniper:EnemyLives.myLives";

struct Frame {
    double t;
    long long frame;
    json w;
};

}  // namespace

TEST(ArenaTurretRoom, TurretsAndSniperFightThePlayerDieToItsShotsAndLeavePickups) {
    testing_support::TempAssets out;
    json script = {{"actions", Script()},
                   {"watch",
                    {"Player.position", "Player:LivesManager.currentLives", "Player:LivesManager.damageFromTurretBullet",
                     "Player:BulletManager.hasShield", "Player:BulletManager.schildEnergyCost",
                     "Room2/Enemies/Sniper:SniperEnemy.sniperDamage", "Room2/Enemies/Sniper/AimLine:LineRenderer.enabled",
                     "Room2/Enemies/Sniper/ThickLine:LineRenderer.enabled", kNorth, kSouth, kSniper,
                     ":CombatRaumManager.enemyCounter", ":HealthPickup.pickupHealthRegeneration",
                     "Room2/ExitOpenTrigger.active", "Room2/ExitDoor.position"}},
                   {"every", 1.0 / 60}};
    const std::string trace = out.root() + "/t.jsonl";
    auto r = RunGame({"--headless", "--scene-file", std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/arena.json",
                      "--seconds", "30", "--script", out.Write("play.json", script.dump()), "--trace", trace});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<Frame> fs;
    std::set<long long> shotFrames;
    for (const auto& l : TraceLines(trace)) {
        if (l.contains("watch")) fs.push_back({l["t"].get<double>(), l["frame"].get<long long>(), l["watch"]});
        if (l.contains("log")) {
            if (l["log"] == "info" && l["text"] == "Shoot") shotFrames.insert(l["frame"].get<long long>());
            else ADD_FAILURE() << "log line: " << l.dump();
        }
    }
    ASSERT_GT(fs.size(), 1500u);
    auto num = [](const json& w, const char* k) { return w[k].get<double>(); };
    const json& w0 = fs.front().w;
    const double bulletDamage = num(w0, "Player:LivesManager.damageFromTurretBullet");
    const double shieldPrice = num(w0, "Player:BulletManager.schildEnergyCost");
    const double sniperDamage = num(w0, "Room2/Enemies/Sniper:SniperEnemy.sniperDamage");

    // Room 2 counts its three enemies in.
    bool counted = false;
    for (const Frame& f : fs) counted = counted || f.w[":CombatRaumManager.enemyCounter"] == 3;
    EXPECT_TRUE(counted);

    // Before the player first fires (9 s), every health drop is enemy fire.
    bool bulletOnBody = false, bulletOnShield = false, shotOnBody = false, aimed = false, flashed = false;
    for (size_t i = 1; i < fs.size(); ++i) {
        const json& was = fs[i - 1].w;
        const json& now = fs[i].w;
        const double drop = num(was, "Player:LivesManager.currentLives") - num(now, "Player:LivesManager.currentLives");
        const bool shot = shotFrames.count(fs[i].frame) > 0;
        const bool broke = was["Player:BulletManager.hasShield"] == true && now["Player:BulletManager.hasShield"] == false;
        aimed = aimed || now["Room2/Enemies/Sniper/AimLine:LineRenderer.enabled"] == true;
        if (shot) {
            flashed = flashed || now["Room2/Enemies/Sniper/ThickLine:LineRenderer.enabled"] == true;
            shotOnBody = shotOnBody || std::abs(drop - sniperDamage) < 0.1;
        }
        if (fs[i].t > 9.0 || shot) continue;
        bulletOnBody = bulletOnBody || (!broke && std::abs(drop - bulletDamage) < 0.1);
        bulletOnShield = bulletOnShield || (broke && std::abs(drop - shieldPrice) < 0.1);
    }
    EXPECT_TRUE(bulletOnBody) << "a turret bullet hurt the player";
    EXPECT_TRUE(bulletOnShield) << "a turret bullet broke the shield, at the shield's price only";
    EXPECT_TRUE(aimed) << "the sniper's thin line was shown";
    EXPECT_GE(shotFrames.size(), 3u);
    EXPECT_TRUE(flashed) << "each shot shows the thick line";
    EXPECT_TRUE(shotOnBody) << "a sniper shot hurt the player";

    // All three die to the player's shots; a pickup lies where each stood; the room opens.
    auto firstWhere = [&](auto pred) -> const Frame* {
        for (const Frame& f : fs)
            if (pred(f.w)) return &f;
        return nullptr;
    };
    const Frame* allDead = firstWhere([](const json& w) {
        return w[kNorth].is_null() && w[kSouth].is_null() && w[kSniper].is_null();
    });
    ASSERT_NE(allDead, nullptr) << "not all enemies died";
    EXPECT_LT(allDead->t, 19.3) << "killed within the fire phases";
    EXPECT_EQ(allDead->w[":CombatRaumManager.enemyCounter"], 0);
    EXPECT_FALSE(allDead->w[":HealthPickup.pickupHealthRegeneration"].is_null()) << "pickups lie in the room";
    const Frame* open = firstWhere([](const json& w) { return w["Room2/ExitOpenTrigger.active"] == true; });
    ASSERT_NE(open, nullptr);
    EXPECT_GT(open->t, allDead->t);
    EXPECT_GT(fs.back().w["Room2/ExitDoor.position"][1].get<double>(), 2.0) << "the exit door slid open";

    // Walking over them: three heals of the pickup's amount, and none left.
    const double heal = num(allDead->w, ":HealthPickup.pickupHealthRegeneration");
    int heals = 0;
    for (size_t i = 1; i < fs.size(); ++i) {
        if (fs[i].t < 26.9) continue;
        const double rise = num(fs[i].w, "Player:LivesManager.currentLives") - num(fs[i - 1].w, "Player:LivesManager.currentLives");
        heals += std::abs(rise - heal) < 0.1 ? 1 : 0;
    }
    EXPECT_EQ(heals, 3);
    EXPECT_TRUE(fs.back().w[":HealthPickup.pickupHealthRegeneration"].is_null()) << "all collected";
}
