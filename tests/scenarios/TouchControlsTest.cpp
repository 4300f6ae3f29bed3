// The play controls under real touches, through the headless runner's touch action, in the
// arena at the runner's 1280 x 720 output. The player's interface is 1920 x 1080 canvas units
// there, two thirds of a pixel each: the joystick's radius is 160 units, 106.7 pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::RunGame;
using testing_support::TempAssets;
using testing_support::TraceLines;

namespace {

constexpr float kRadiusPx = 160 * 2.0f / 3;
constexpr float kFireX = 1153.33f, kFireY = 520;  // FIRE's centre; mirrored, x is 126.67

const char* const kWatches = R"(["PlayerUI/Joystick:Joystick.Horizontal", "PlayerUI/Joystick:Joystick.Vertical",
    "PlayerUI/Joystick:Joystick.centreOffset", "Player:BulletManager.hasShield", "Player.position",
    "PlayerUI/Joystick:RectTransform.anchorMin", "PlayerUI/FireButton:RectTransform.anchorMin",
    "PlayerUI/PauseButton:RectTransform.anchorMin", "PlayerUI/HealthText:Text.alignment"])";

struct TouchRun {
    std::vector<nlohmann::json> watches;
    // The watch at or just after t.
    const nlohmann::json& at(double t) const {
        for (const auto& w : watches)
            if (w["t"].get<double>() >= t - 1e-6) return w["watch"];
        return watches.back()["watch"];
    }
    float h(double t) const { return at(t)["PlayerUI/Joystick:Joystick.Horizontal"].get<float>(); }
    float v(double t) const { return at(t)["PlayerUI/Joystick:Joystick.Vertical"].get<float>(); }
    bool shield(double t) const { return at(t)["Player:BulletManager.hasShield"].get<bool>(); }
    float x(double t) const { return at(t)["Player.position"][0].get<float>(); }
};

// Runs the arena for a few seconds with these actions; settings, when given, is the
// settings.json the run finds.
TouchRun Play(const std::string& actions, const std::string& settings = "") {
    TempAssets out;
    const std::string script =
        out.Write("touch.json", std::string(R"({"actions": [)") + actions + R"(], "watch": )" + kWatches + R"(, "every": 0.1})");
    std::vector<std::string> args = {"--headless", "--scene-file",
                                     std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/arena.json", "--seconds", "3",
                                     "--script", script, "--trace", out.root() + "/t.jsonl"};
    if (!settings.empty()) {
        out.Write("data/settings.json", settings);
        args.insert(args.end(), {"--data-dir", out.root() + "/data"});
    }
    const auto r = RunGame(args);
    EXPECT_EQ(r.status, 0) << r.output;
    TouchRun run;
    for (const auto& l : TraceLines(out.root() + "/t.jsonl")) {
        EXPECT_FALSE(l.contains("log") && l["log"] == "error") << l.dump();
        if (l.contains("watch")) run.watches.push_back(l);
    }
    EXPECT_GE(run.watches.size(), 25u);
    return run;
}

std::string Touch(double at, int id, const char* phase, float x, float y) {
    return R"({"at": )" + std::to_string(at) + R"(, "touch": {"id": )" + std::to_string(id) + R"(, ")" + phase +
           R"(": [)" + std::to_string(x) + ", " + std::to_string(y) + "]}},";
}
std::string Last(std::string s) { return s.substr(0, s.size() - 1); }  // without the trailing comma

TEST(TouchControls, TheFloatingJoystickCentresWhereTheFingerLands) {
    // Far from where the joystick rests (173, 547): the zone is the left half below the HUD.
    const float x = 500, y = 400;
    const TouchRun r = Play(Touch(0.5, 1, "down", x, y) + Touch(1.0, 1, "move", x + kRadiusPx * 0.5f, y) +
                       Touch(1.5, 1, "move", x, y - kRadiusPx * 2) + Last(Touch(2.0, 1, "up", x, y)));
    EXPECT_EQ(r.h(0.3), 0);
    // The centre: (500, 400) pixels is (750, 480) canvas units, the joystick's place (260, 260).
    EXPECT_NEAR(r.at(0.7)["PlayerUI/Joystick:Joystick.centreOffset"][0].get<float>(), 490, 0.5f);
    EXPECT_NEAR(r.at(0.7)["PlayerUI/Joystick:Joystick.centreOffset"][1].get<float>(), 220, 0.5f);
    EXPECT_EQ(r.h(0.7), 0) << "where the finger lands reads zero";
    EXPECT_NEAR(r.h(1.2), (0.5f - 0.1f) / 0.9f, 1e-3f) << "half the radius from there, past the 10 % dead zone";
    EXPECT_GT(r.x(1.4) - r.x(0.9), 0.5f) << "the player walks right";
    EXPECT_NEAR(r.v(1.7), 1, 1e-3f) << "two radii up: full deflection";
    EXPECT_NEAR(r.at(1.7)["PlayerUI/Joystick:Joystick.centreOffset"][1].get<float>(), 220 + 160, 0.5f)
        << "the centre is dragged along to a radius below the finger";
    EXPECT_EQ(r.h(2.2), 0);
    EXPECT_EQ(r.v(2.2), 0) << "lifted";
}

TEST(TouchControls, TheDeadZoneAndTheRiseFromItsEdge) {
    const float x = 400, y = 450;
    const std::string actions = Touch(0.5, 1, "down", x, y) + Touch(0.8, 1, "move", x + kRadiusPx * 0.08f, y) +
                                Touch(1.4, 1, "move", x + kRadiusPx * 0.2f, y) + Last(Touch(2.0, 1, "up", x, y));
    const TouchRun r = Play(actions);
    EXPECT_EQ(r.h(1.0), 0) << "8 % of the radius is inside the default dead zone";
    EXPECT_NEAR(r.x(1.3), r.x(0.7), 1e-4f) << "and the player stands";
    EXPECT_NEAR(r.h(1.6), (0.2f - 0.1f) / 0.9f, 1e-3f) << "20 %: rising from the edge, not jumping to 0.2";
    const TouchRun wide = Play(actions, R"({"deadZone": 0.25})");
    EXPECT_EQ(wide.h(1.6), 0) << "a 25 % dead zone from the settings holds 20 % at zero";
}

TEST(TouchControls, LeftHandedMirrorsTheControlsAndTheHud) {
    const std::string actions =
        Touch(0.5, 1, "down", 300, 400) + Touch(0.7, 1, "move", 300 + kRadiusPx * 0.5f, 400) + Touch(0.9, 1, "up", 300, 400) +
        Touch(1.0, 1, "down", 900, 400) + Touch(1.2, 1, "move", 900 - kRadiusPx * 0.5f, 400) +
        Touch(1.6, 2, "down", 1280 - kFireX, kFireY) + Touch(1.7, 2, "up", 1280 - kFireX, kFireY) +
        Last(Touch(2.0, 1, "up", 900, 400));
    const TouchRun r = Play(actions, R"({"leftHanded": true})");
    const auto& w = r.at(0.3);
    EXPECT_EQ(w["PlayerUI/Joystick:RectTransform.anchorMin"], nlohmann::json::parse("[1, 0]")) << "joystick right";
    EXPECT_EQ(w["PlayerUI/FireButton:RectTransform.anchorMin"], nlohmann::json::parse("[0, 0]")) << "buttons left";
    EXPECT_EQ(w["PlayerUI/PauseButton:RectTransform.anchorMin"], nlohmann::json::parse("[0, 1]"));
    EXPECT_EQ(w["PlayerUI/HealthText:Text.alignment"], "MiddleRight") << "the HUD mirrored";
    EXPECT_EQ(r.h(0.8), 0) << "the left half is no longer the joystick's";
    EXPECT_TRUE(r.shield(0.8));
    EXPECT_NEAR(r.h(1.4), -(0.5f - 0.1f) / 0.9f, 1e-3f) << "the right half is";
    EXPECT_LT(r.x(1.5), r.x(1.1)) << "and walks the player left";
    EXPECT_FALSE(r.shield(1.8)) << "FIRE on the left fires";

    const TouchRun right = Play(actions);
    EXPECT_EQ(right.at(0.3)["PlayerUI/FireButton:RectTransform.anchorMin"], nlohmann::json::parse("[1, 0]"));
    EXPECT_GT(right.h(0.8), 0) << "right-handed, the left half is the joystick's";
}

TEST(TouchControls, AFingerSlidingOffFireDoesNotFire) {
    const TouchRun r = Play(Touch(0.5, 1, "down", kFireX, kFireY) + Touch(0.7, 1, "move", kFireX - 300, kFireY - 200) +
                       Touch(0.9, 1, "up", kFireX - 300, kFireY - 200) +
                       // slid back onto FIRE it fires on release, so the test sees a shot when there is one
                       Touch(1.5, 1, "down", kFireX, kFireY) + Touch(1.6, 1, "move", kFireX - 300, kFireY) +
                       Touch(1.7, 1, "move", kFireX + 10, kFireY) + Last(Touch(1.8, 1, "up", kFireX + 10, kFireY)));
    EXPECT_TRUE(r.shield(0.4));
    EXPECT_TRUE(r.shield(1.4)) << "released away from FIRE: no shot";
    EXPECT_EQ(r.h(1.0), 0) << "nor did the slide reach the joystick";
    EXPECT_FALSE(r.shield(2.0)) << "released on FIRE: a shot";
}

TEST(TouchControls, TwoFingersAtOnce) {
    const TouchRun r = Play(Touch(0.5, 1, "down", 300, 450) + Touch(0.7, 1, "move", 300 + kRadiusPx * 0.5f, 450) +
                       Touch(1.2, 2, "down", kFireX, kFireY) + Touch(1.3, 2, "up", kFireX, kFireY) +
                       Last(Touch(2.0, 1, "up", 300, 450)));
    EXPECT_TRUE(r.shield(1.1));
    EXPECT_FALSE(r.shield(1.5)) << "the second finger fires";
    EXPECT_NEAR(r.h(1.5), (0.5f - 0.1f) / 0.9f, 1e-3f) << "while the first keeps the joystick";
    EXPECT_GT(r.x(1.9) - r.x(1.4), 0.5f) << "and the player keeps walking";
}

}  // namespace
