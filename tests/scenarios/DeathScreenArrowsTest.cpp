// On the death screen the arrow keys move the panel's focus and no longer steer the player, who
// stands under the panel; in play the same keys walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/Input.h"
#include "game/player/LivesManager.h"
#include "support/GameFixture.h"
#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::RunGame;
using testing_support::TempAssets;
using testing_support::TraceLines;

namespace {

using engine::Vec2;

std::string Key(double at, const char* key) {
    return R"({"at": )" + std::to_string(at) + R"(, "key": ")" + key + R"("},)";
}

TEST(DeathScreenArrows, ArrowsMoveThePanelsFocusNotThePlayer) {
    TempAssets out;
    std::string actions;
    for (double at : {5.0, 5.1, 5.2}) actions += Key(at, "Right");  // in play: the player walks
    actions += R"({"at": 6.0, "call": "Player:LivesManager.ChangePlayerLives", "args": [-1000]},)";
    // Restart has the focus; down to Revive, to Main Menu, back up and down again, then Return.
    for (double at : {7.0, 7.3, 7.6, 7.9}) actions += Key(at, at == 7.6 ? "Up" : "Down");
    for (double at : {8.2, 8.4}) actions += Key(at, "Left");
    actions += Key(9.0, "Return");
    actions.pop_back();
    const std::string script = out.Write(
        "keys.json", R"({"actions": [)" + actions +
                         R"(], "watch": ["Player.position", "DiedMenu/DiedPanel.active"], "every": 0.1})");
    const auto r = RunGame({"--headless", "--scene", "1", "--seconds", "11", "--script", script, "--trace",
                            out.root() + "/t.jsonl"});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<nlohmann::json> watches;
    bool mainMenu = false;
    for (const auto& l : TraceLines(out.root() + "/t.jsonl")) {
        EXPECT_FALSE(l.contains("log") && l["log"] == "error") << l.dump();
        if (l.contains("watch") && l["t"].get<double>() < 9.0) watches.push_back(l);
        if (l.contains("scene") && l["scene"] == 0) mainMenu = l["t"].get<double>() > 9.0;
    }
    auto at = [&](double t) -> const nlohmann::json& {
        for (const auto& w : watches)
            if (w["t"].get<double>() >= t - 1e-6) return w["watch"];
        return watches.back()["watch"];
    };
    auto x = [&](double t) { return at(t)["Player.position"][0].get<double>(); };
    auto y = [&](double t) { return at(t)["Player.position"][1].get<double>(); };
    ASSERT_GE(watches.size(), 80u);

    EXPECT_EQ(at(5.9)["DiedMenu/DiedPanel.active"], false);
    EXPECT_GT(x(5.9) - x(4.9), 0.02) << "in play, Right walks the player";
    ASSERT_EQ(at(6.5)["DiedMenu/DiedPanel.active"], true);
    double drift = 0, when = 0;
    for (double t = 6.9; t < 8.95; t += 0.1)
        if (const double d = std::hypot(x(t) - x(6.8), y(t) - y(6.8)); d > drift) {
            drift = d;
            when = t;
        }
    EXPECT_LT(drift, 1e-4) << "under the panel the player moved " << drift << " by " << when << " s";
    EXPECT_TRUE(mainMenu) << "Return on the focus the arrows moved to Main Menu";
}

// Held keys and the pad's stick under the panel, in level 1.
class DeathScreenArrowsHeld : public testing_support::GameFixture {
protected:
    void SetUp() override {
        LoadLevel(1);
        Seconds(5);
        player = Object("Player");
        player->GetComponent<game::LivesManager>()->ChangePlayerLives(-1000);
        Frames(2);
        ASSERT_TRUE(Object("DiedMenu/DiedPanel")->activeSelf());
    }
    void TearDown() override {
        engine::Input::Reset();
        GameFixture::TearDown();
    }
    engine::GameObject* player = nullptr;
};

TEST_F(DeathScreenArrowsHeld, ThePadsStickDoesNotSteerUnderThePanel) {
    const Vec2 standing = player->transform().position();
    engine::Input::SetGamepadStick({0.2f, -1});
    Seconds(1);
    EXPECT_EQ(Stick()->Direction(), (Vec2{})) << "the stick held under the panel";
    EXPECT_NEAR(Vec2::Distance(player->transform().position(), standing), 0, 1e-4f);
}

// The last device is the finger, and the keys held from before still do not steer.
TEST_F(DeathScreenArrowsHeld, AKeyHeldSinceBeforeATouchDoesNotSteerUnderThePanel) {
    engine::Input::SetKey("Down", true);
    Frames(1);
    engine::Input::PointerDown(1, {40, 700});  // a tap on the panel, away from its buttons
    Frames(1);
    engine::Input::PointerUp(1, {40, 700});
    Frames(1);
    ASSERT_EQ(engine::Input::LastDevice(), engine::InputDevice::Touch);
    const Vec2 standing = player->transform().position();
    Seconds(1);
    engine::Input::SetKey("Down", false);
    EXPECT_EQ(Stick()->Vertical(), 0) << "the key held under the panel";
    EXPECT_NEAR(player->transform().position().y, standing.y, 1e-4f);
    EXPECT_NEAR(player->transform().position().x, standing.x, 1e-4f);
}

}  // namespace
