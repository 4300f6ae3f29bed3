// The bot's stick and clicks played as fingers on the touch controls.
#include <gtest/gtest.h>

#include "app/autopilot/TouchFingers.h"
#include "engine/ui/Button.h"
#include "support/GameFixture.h"

using app::Action;
using app::autopilot::TouchFingers;

namespace {

class TouchFingersTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("PlayerField.json");
        Frames(2);
        engine::ui::Button::clicked = [this](engine::ui::Button& b) { clicks.push_back(b.gameObject().Path()); };
    }
    void TearDown() override {
        engine::ui::Button::clicked = nullptr;
        GameFixture::TearDown();
    }
    static Action StickAt(float x, float y) {
        Action a;
        a.kind = Action::Kind::Joystick;
        a.value = nlohmann::json::array({x, y});
        return a;
    }
    static Action Click(const std::string& target) {
        Action a;
        a.kind = Action::Kind::Click;
        a.target = target;
        return a;
    }
    // One frame with these actions played first, as the runner's input phase would.
    std::vector<Action> Frame(const std::vector<Action>& actions = {}) {
        std::vector<Action> rest = fingers.Play(*world, actions, {1280, 720});
        Frames(1);
        return rest;
    }
    engine::Vec2 Reading() const { return Stick()->Direction(); }

    TouchFingers fingers;
    std::vector<std::string> clicks;
};

TEST(TouchFingersDeadZone, RawDeflectionReadsBackAsTheValue) {
    for (float dz : {0.0f, 0.1f, 0.25f})
        for (float v : {0.0f, 0.3f, 0.7f, 1.0f})
            EXPECT_NEAR(engine::ui::Joystick::PastDeadZone(TouchFingers::ThroughDeadZone(v, dz), dz), v, 1e-5f)
                << "dead zone " << dz << ", value " << v;
}

TEST_F(TouchFingersTest, TheStickReadsWhatTheBotAskedThroughTheFloatingStickAndItsDeadZone) {
    ASSERT_TRUE(Stick()->Floating);
    ASSERT_GT(Stick()->DeadZone, 0);
    struct Case {
        float x, y;
    };
    for (Case c : {Case{1, 0}, Case{0.6f, -0.8f}, Case{-0.3f, 0.4f}}) {
        Frame({StickAt(c.x, c.y)});  // the finger lands
        Frame();                   // and moves out to the deflection
        EXPECT_TRUE(Stick()->held());
        EXPECT_NEAR(Reading().x, c.x, 0.02f) << c.x << ", " << c.y;
        EXPECT_NEAR(Reading().y, c.y, 0.02f) << c.x << ", " << c.y;
        Frame({StickAt(0, 0)});
        EXPECT_FALSE(Stick()->held()) << "a zero stick lifts the finger";
        EXPECT_EQ(Reading().x, 0);
    }
}

TEST_F(TouchFingersTest, AStickLetGoOfByTheGameStaysLiftedUntilAskedAgain) {
    Frame({StickAt(1, 0)});
    Frame();
    ASSERT_GT(Reading().x, 0.9f);
    Stick()->Release();  // as a room's fight does when it takes the controls
    Frame();
    Frame();
    EXPECT_FALSE(Stick()->held());
    EXPECT_EQ(Reading().x, 0) << "the old deflection is not pressed again by itself";
    Frame({StickAt(0, 1)});
    Frame();
    EXPECT_NEAR(Reading().y, 1, 0.02f);
}

TEST_F(TouchFingersTest, ClicksAreTapsOnTheButtonsWhileTheStickIsHeld) {
    Frame({StickAt(1, 0)});
    Frame();
    const std::vector<Action> rest = Frame({Click("PlayerUI/FireButton"), Click("PlayerUI/DashButton")});
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(clicks, (std::vector<std::string>{"PlayerUI/FireButton", "PlayerUI/DashButton"}));
    EXPECT_GT(Reading().x, 0.9f) << "the stick's finger stays while another taps";
    clicks.clear();
    Object("PlayerUI/FireButton")->SetActive(false);
    EXPECT_TRUE(Frame({Click("PlayerUI/FireButton")}).empty()) << "nor handed back to be clicked some other way";
    EXPECT_TRUE(clicks.empty()) << "a hidden button is not tapped";
}

TEST_F(TouchFingersTest, OtherActionsAreHandedBack) {
    Action set;
    set.kind = Action::Kind::Set;
    set.target = "Player.position";
    const std::vector<Action> rest = Frame({set, StickAt(1, 0)});
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].kind, Action::Kind::Set);
}

}  // namespace
