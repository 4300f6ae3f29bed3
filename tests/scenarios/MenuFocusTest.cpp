// Every panel of the real scenes by keys and pad alone: the focus enters a panel as it opens and
// returns to the button that opened it as it closes, Back (Escape or pad B) closes it, and the
// focus order runs the same both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/feel/FeelSettings.h"
#include "game/player/LivesManager.h"

using namespace engine;

namespace {

// How a panel comes up and what should happen around it.
struct PanelCase {
    const char* name;
    int scene;
    const char* panel;    // the panel object
    const char* opener;   // the button that opens it; empty: it comes up by itself
    const char* first;    // the control that takes the focus as it opens
    bool closable;        // Back closes it
    const char* returnTo; // focused after it closed; empty: nothing (back in play)
};

void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class MenuFocus : public ::testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override {
        log::SetConsole(false);
        PlayerPrefs::OpenInMemory();
        platform::StopServices();
        Input::Reset();
        audio::SetBackend(std::make_unique<SilentAudioBackend>());
        world = std::make_unique<World>(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
        world->hooks.input = [this] { ui.ProcessInput(*world, renderer); };
        world->hooks.cameras = [this] { CameraDirector::UpdateAll(*world); };
        world->LoadBuildList();
    }
    void TearDown() override {
        world.reset();
        Time::timeScale = 1;
        Input::Reset();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(1.0f / 60.0f);
            Input::BeginFrame();
        }
    }
    void Key(const std::string& k) {
        Input::SetKey(k, true);
        Frames(1);
        Input::SetKey(k, false);
        Frames(1);
    }
    void Pad(GamepadButton b) {
        Input::SetGamepadButton(b, true);
        Frames(1);
        Input::SetGamepadButton(b, false);
        Frames(1);
    }
    std::string Focused() {
        const Component* c = ui.navigator().focused();
        return c ? c->gameObject().Path() : "";
    }
    bool Active(const std::string& path) {
        GameObject* o = world->FindPath(path);
        return o && o->activeInHierarchy();
    }
    // Moves the focus down, then up, until it is on the named control.
    bool FocusByKeys(const std::string& path) {
        for (const char* k : {"Down", "Up"})
            for (int i = 0; i < 12 && Focused() != path; ++i) Key(k);
        return Focused() == path;
    }

    // The panel's buttons and sliders as laid out now, with their screen rectangles.
    std::map<std::string, Rect> ControlsOf(const std::string& panel) {
        std::map<std::string, Rect> out;
        for (const auto& n : ui::UISystem::Layout(*world, renderer.OutputSize())) {
            const std::string path = n.object->Path();
            if (path.rfind(panel + "/", 0) != 0 || !n.object->activeInHierarchy() || n.screen.w < 1) continue;
            if (n.object->GetComponent<ui::Button>() || n.object->GetComponent<ui::Slider>()) out[path] = n.screen;
        }
        return out;
    }
    Component* ControlAt(const std::string& path) {
        GameObject* o = world->FindPath(path);
        if (!o) return nullptr;
        if (auto* b = o->GetComponent<ui::Button>()) return b;
        return o->GetComponent<ui::Slider>();
    }

    // Brings the case's scene to where its panel can open, with keys in use.
    void Reach(const PanelCase& c) {
        world->LoadSceneNow(c.scene);
        Frames(c.scene == 0 ? 30 : 150);  // the fade, and a level's title
        Key(c.scene == 0 ? "Down" : "D");  // keys in use from here on
    }
    // Opens the case's panel and runs the one frame in which it opens; the key or button is
    // still down afterwards (Release lets it go).
    void Open(const PanelCase& c, bool byPad) {
        if (std::string(c.opener).empty()) {
            world->FindPath("Player")->GetComponent<game::LivesManager>()->ChangePlayerLives(-1000);
            Frames(1);
            return;
        }
        if (c.scene == 0) {
            ASSERT_TRUE(FocusByKeys(c.opener)) << c.opener << " by keys; focus on '" << Focused() << "'";
        }
        if (byPad) Input::SetGamepadButton(c.scene == 0 ? GamepadButton::A : GamepadButton::Start, true);
        else Input::SetKey(c.scene == 0 ? "Return" : "Escape", true);
        Frames(1);
    }
    void Release() {
        for (const char* k : {"Return", "Escape"}) Input::SetKey(k, false);
        for (GamepadButton b : {GamepadButton::A, GamepadButton::Start}) Input::SetGamepadButton(b, false);
        Frames(1);
    }

    std::unique_ptr<World> world;
    ui::UISystem ui;
    NullRenderer renderer{{1280, 720}};
};

TEST_P(MenuFocus, EntersOnOpenReturnsOnCloseAndBackClosesByKeyAndPad) {
    const PanelCase& c = GetParam();
    Reach(c);
    for (bool byPad : {false, true}) {
        SCOPED_TRACE(byPad ? "gamepad" : "keyboard");
        Open(c, byPad);
        ASSERT_TRUE(Active(c.panel));
        EXPECT_EQ(Focused(), c.first) << "the panel's first control has the focus in the frame it opens";
        Release();
        Key("Down");
        EXPECT_EQ(Focused().rfind(std::string(c.panel) + "/", 0), 0u) << "a move stays in the panel: " << Focused();
        if (!c.closable) return;

        if (byPad) Pad(GamepadButton::B);
        else Key("Escape");
        EXPECT_FALSE(Active(c.panel)) << "Back closes the panel";
        EXPECT_EQ(Focused(), c.returnTo) << "the focus is back where the panel was opened";
    }
}

// The same for the main menu itself as well as its panels.
class MenuFocusOrder : public MenuFocus {};

TEST_P(MenuFocusOrder, DownThenUpReturnsAndGoingDownPassesEveryRow) {
    const PanelCase& c = GetParam();
    Reach(c);
    if (std::string(c.panel) != "MainMenu") {
        Open(c, false);
        Release();
        ASSERT_TRUE(Active(c.panel));
    }
    const std::map<std::string, Rect> controls = ControlsOf(c.panel);
    ASSERT_FALSE(controls.empty());

    struct Pair {
        const char* there;
        const char* back;
    };
    for (const auto& [path, rect] : controls) {
        Component* control = ControlAt(path);
        for (const Pair& p : {Pair{"Down", "Up"}, Pair{"Up", "Down"}, Pair{"Right", "Left"}, Pair{"Left", "Right"}}) {
            // Left and right move a slider, not the focus.
            if (dynamic_cast<ui::Slider*>(control) && std::string(p.there) != "Down" && std::string(p.there) != "Up")
                continue;
            ui.navigator().Focus(control);
            Key(p.there);
            const std::string went = Focused();
            if (went == path) continue;  // nothing that way
            EXPECT_TRUE(controls.count(went)) << path << " " << p.there << " leaves the panel for '" << went << "'";
            Key(p.back);
            EXPECT_EQ(Focused(), path) << p.there << " from " << path << " went to " << went << ", " << p.back
                                       << " came back to '" << Focused() << "'";
        }
    }

    // Every row of controls (a distinct height on screen) is passed going down from the top.
    auto row = [](const Rect& r) { return std::lround(r.y + r.h / 2); };
    std::vector<long> rows, passed;
    std::string top;
    for (const auto& [path, rect] : controls) {
        rows.push_back(row(rect));
        if (top.empty() || row(rect) < row(controls.at(top))) top = path;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    ui.navigator().Focus(ControlAt(top));
    for (size_t i = 0; i <= controls.size(); ++i) {
        passed.push_back(row(controls.at(Focused())));
        Key("Down");
    }
    passed.erase(std::unique(passed.begin(), passed.end()), passed.end());
    EXPECT_EQ(passed, rows) << "going down from " << top;
}

const PanelCase kPanels[] = {
    {"Settings", 0, "MainMenu/SettingsPanel", "MainMenu/SettingsButton", "MainMenu/SettingsPanel/Box/DifficultyDown",
     true, "MainMenu/SettingsButton"},
    {"LevelSelect", 0, "MainMenu/LVPanel", "MainMenu/LevelsButton", "MainMenu/LVPanel/Box/Level1", true,
     "MainMenu/LevelsButton"},
    {"Credits", 0, "MainMenu/CreditsPanel", "MainMenu/CreditsButton", "MainMenu/CreditsPanel/Box/Back", true,
     "MainMenu/CreditsButton"},
    {"Leaderboards", 0, "MainMenu/Leaderboardspanel", "MainMenu/LeaderboardsButton",
     "MainMenu/Leaderboardspanel/Box/Leaderboard1", true, "MainMenu/LeaderboardsButton"},
    {"Pause", 1, "PauseMenu/PauseUI", "PlayerUI/PauseButton", "PauseMenu/PauseUI/DifficultyDown", true, ""},
    {"DeathScreen", 1, "DiedMenu/DiedPanel", "", "DiedMenu/DiedPanel/RestartButton", false, ""},
};
const PanelCase kMainMenu{"MainMenu", 0, "MainMenu", "", "", false, ""};

std::string CaseName(const ::testing::TestParamInfo<PanelCase>& i) { return i.param.name; }

// Behind the death screen the play controls are covered, and keep their keys to themselves: pad
// A clicks the focused Restart instead of firing, Escape opens no pause over it.
using DeathScreenKeys = MenuFocus;

TEST_F(DeathScreenKeys, ThePlayControlsBehindItKeepTheirKeysAndPadAClicksTheFocus) {
    const PanelCase& death = kPanels[5];
    Reach(death);
    Open(death, false);
    ASSERT_EQ(Focused(), death.first);
    Key("Escape");
    Pad(GamepadButton::Start);
    EXPECT_FALSE(Active("PauseMenu/PauseUI"));
    EXPECT_EQ(Time::timeScale, 1);
    Pad(GamepadButton::A);
    EXPECT_FALSE(Active(death.panel));
    EXPECT_GT(world->FindPath("Player")->GetComponent<game::LivesManager>()->currentLives, 0) << "the level restarted";
}

// The touch settings on the pause panel by keys and pad, and play takes them once it resumes.
using TouchSettingsByKeys = MenuFocus;

TEST_F(TouchSettingsByKeys, ThePausePanelSetsThemAndPlayTakesThem) {
    game::FeelSettings::Reload();
    const PanelCase& pause = kPanels[4];
    Reach(pause);
    Open(pause, false);
    Release();
    // Row by row down the panel, sweeping each row right and left.
    auto focus = [this](const std::string& path) {
        for (int row = 0; row < 12 && Focused() != path; ++row) {
            for (int i = 0; i < 3 && Focused() != path; ++i) Key("Right");
            for (int i = 0; i < 6 && Focused() != path; ++i) Key("Left");
            if (Focused() != path) Key("Down");
        }
        for (int row = 0; row < 12 && Focused() != path; ++row) Key("Up");
        return Focused() == path;
    };
    auto label = [this](const char* toggle) {
        return world->FindPath(std::string("PauseMenu/PauseUI/") + toggle + "/Label")->GetComponent<ui::Text>()->text;
    };
    EXPECT_EQ(label("JoystickToggle"), "Joystick: floating");
    EXPECT_EQ(label("DeadZoneStep"), "Dead zone: 10 %");
    EXPECT_EQ(label("HandToggle"), "Left-handed: off");

    ASSERT_TRUE(focus("PauseMenu/PauseUI/HandToggle")) << Focused();
    Key("Return");
    EXPECT_TRUE(game::FeelSettings::LeftHanded());
    EXPECT_EQ(label("HandToggle"), "Left-handed: on");
    ASSERT_TRUE(focus("PauseMenu/PauseUI/JoystickToggle")) << Focused();
    Pad(GamepadButton::A);
    EXPECT_FALSE(game::FeelSettings::FloatingJoystick());
    EXPECT_EQ(label("JoystickToggle"), "Joystick: fixed");
    ASSERT_TRUE(focus("PauseMenu/PauseUI/DeadZoneStep")) << Focused();
    Key("Return");
    EXPECT_EQ(label("DeadZoneStep"), "Dead zone: 15 %");
    for (int i = 0; i < 3; ++i) Key("Return");
    EXPECT_EQ(label("DeadZoneStep"), "Dead zone: 0 %") << "past 25 % back to none";
    Key("Return");
    EXPECT_FLOAT_EQ(game::FeelSettings::DeadZone(), 0.05f);

    Key("Escape");
    ASSERT_FALSE(Active("PauseMenu/PauseUI"));
    Frames(2);
    EXPECT_EQ(world->FindPath("PlayerUI/FireButton")->GetComponent<ui::RectTransform>()->anchorMin.x, 0) << "buttons left";
    auto* stick = world->FindPath("PlayerUI/Joystick")->GetComponent<ui::Joystick>();
    EXPECT_EQ(world->FindPath("PlayerUI/Joystick")->GetComponent<ui::RectTransform>()->anchorMin.x, 1) << "joystick right";
    EXPECT_FALSE(stick->Floating);
    EXPECT_FLOAT_EQ(stick->DeadZone, 0.05f);
    game::FeelSettings::Reload();
}

INSTANTIATE_TEST_SUITE_P(Panels, MenuFocus, ::testing::ValuesIn(kPanels), CaseName);
INSTANTIATE_TEST_SUITE_P(Screens, MenuFocusOrder,
                         ::testing::Values(kMainMenu, kPanels[0], kPanels[1], kPanels[2], kPanels[3], kPanels[4],
                                           kPanels[5]),
                         CaseName);

}  // namespace
