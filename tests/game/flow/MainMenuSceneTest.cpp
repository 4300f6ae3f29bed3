// The authored main menu at the desktop's 1280x720 and a phone's 1600x720: every control on
// screen, none covering another, each panel reachable and closable; the leaderboards panel
// opens the local leaderboard screen.
#include <string>
#include <vector>

#include "engine/platform/LocalGamesService.h"
#include "engine/platform/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "support/GameFixture.h"

namespace {

using engine::ui::UISystem;

// Loads the game's real main menu scene and checks it the way a player meets it: laid out at two
// output sizes, then clicked through. Buttons collects what the UI layout yields, ExpectTidy
// measures those rectangles, and Click presses a button by its path and runs a frame. A panel has
// to be opened before it is measured and closed before the next one, because the layout shows the
// current state of the one shared world.
class MainMenuScene : public testing_support::GameFixture {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        // Preferences, services and audio are shared by the whole process, so they are put into a
        // known state before the world exists and its scripts can use them. In memory, the
        // preferences leave a player's stored ones alone.
        engine::PlayerPrefs::OpenInMemory();
        engine::platform::StopServices();
        engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
        world = std::make_unique<engine::World>(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
        world->LoadSceneFileNow(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/MainMenu.json", 0);
        // The scene's scripts get their first frame here, so the tests see the menu after its
        // start.
        world->Frame(1.0f / 60);
    }

    // The visible buttons of the topmost layer, as laid out at this output size.
    std::vector<UISystem::Node> Buttons(engine::Vec2 output) {
        // A node is kept if its object has a Button and it is laid out wider than one unit, so a
        // button collapsed to no width is not measured.
        std::vector<UISystem::Node> out;
        for (const auto& n : UISystem::Layout(*world, output))
            if (n.object->GetComponent<engine::ui::Button>() && n.screen.w > 1) out.push_back(n);
        return out;
    }
    void ExpectTidy(engine::Vec2 output, const std::string& what) {
        const auto buttons = Buttons(output);
        // Without this an empty layout would pass, since the loops below would have nothing to
        // check.
        ASSERT_FALSE(buttons.empty()) << what;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const auto& a = buttons[i].screen;
            // Half a unit is allowed at the right and bottom for rounding: at a width of 1280 a
            // button ending at 1280.4 passes and one ending at 1281 fails. Left and top get no
            // such margin.
            EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= output.x + 0.5f && a.y + a.h <= output.y + 0.5f)
                << what << ": " << buttons[i].object->Path() << " leaves the screen";
            EXPECT_GE(a.h, 40.0f) << what << ": " << buttons[i].object->Path() << " is too small to hit";
            // Starting after i compares each pair once and no button with itself.
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                const auto& b = buttons[j].screen;
                if (buttons[i].canvas != buttons[j].canvas) continue;
                // Only siblings in one layer compete: a panel's box covers the menu on purpose.
                if (buttons[i].object->parent() != buttons[j].object->parent()) continue;
                // The comparisons are strict, so buttons that merely touch do not overlap: one
                // spanning 0 to 100 and one starting at 100 fail the test 100 < 100.
                const bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
                EXPECT_FALSE(overlap) << what << ": " << buttons[i].object->Path() << " covers "
                                      << buttons[j].object->Path();
            }
        }
    }
    void Click(const std::string& path) {
        auto* b = Get<engine::ui::Button>(path);
        ASSERT_NE(b, nullptr) << path;
        // A button that refuses the press fails here with its path, instead of as a puzzling error
        // in a later step.
        EXPECT_TRUE(b->Click()) << path;
        world->Frame(1.0f / 60);
    }
};

TEST_F(MainMenuScene, EveryScreenFitsTheDesktopAndThePhone) {
    struct Panel {
        const char* open;
        const char* back;
    };
    // The entry without paths measures the menu itself, before a panel has been opened.
    const std::vector<Panel> panels = {{nullptr, nullptr},
                                       {"MainMenu/LevelsButton", "MainMenu/LVPanel/Box/Back"},
                                       {"MainMenu/SettingsButton", "MainMenu/SettingsPanel/Box/Back"},
                                       {"MainMenu/CreditsButton", "MainMenu/CreditsPanel/Box/Back"},
                                       {"MainMenu/LeaderboardsButton", "MainMenu/Leaderboardspanel/Box/Back"}};
    for (const Panel& p : panels) {
        if (p.open) Click(p.open);
        for (engine::Vec2 size : {engine::Vec2{1280, 720}, engine::Vec2{1600, 720}})
            ExpectTidy(size, std::string(p.open ? p.open : "the menu") + " at " + std::to_string(int(size.x)));
        if (p.back) Click(p.back);
    }
    // Catches a Back button that takes the click but leaves its panel open.
    for (const char* panel : {"LVPanel", "SettingsPanel", "CreditsPanel", "Leaderboardspanel"})
        EXPECT_FALSE(Object(std::string("MainMenu/") + panel)->activeSelf()) << panel;
}

TEST_F(MainMenuScene, TheRunWideServicesStartHereAndTheBoardsOpen) {
    for (const char* type : {"Audio_Manager", "Admanager", "AchievementsManager", "GoogleManager_", "PickupSpawner"})
        EXPECT_NE(world->FindFirstByTypeName(type), nullptr) << type;
    // The board's button sits inside this panel, so the panel is opened first.
    Click("MainMenu/LeaderboardsButton");
    Click("MainMenu/Leaderboardspanel/Box/Leaderboard4");
    // Stops the test if no screen came up, because the next line uses the title's object without a
    // check.
    ASSERT_NE(engine::platform::LocalGames()->screen(), nullptr);
    EXPECT_EQ(world->FindPath("LeaderboardScreen/Panel/Title")->GetComponent<engine::ui::Text>()->text, "Level 4");
    Click("LeaderboardScreen/Panel/Close");
    EXPECT_EQ(engine::platform::LocalGames()->screen(), nullptr);
}

}  // namespace
