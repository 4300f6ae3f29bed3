// The main menu's settings panel shows the stored difficulty when it opens, after a restart as
// much as after a change; the arrows still step from the panel's own value.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

class MainMenuSettingsLabel : public ::testing::Test {
protected:
    // A later start of the game: the first-start defaults are written, the difficulty stored.
    void Start(int storedDifficulty) {
        engine::log::SetConsole(false);
        engine::PlayerPrefs::OpenInMemory();
        engine::PlayerPrefs::SetInt("DifficultySet", 1);
        engine::PlayerPrefs::SetInt("Difficulty", storedDifficulty);
        engine::platform::StopServices();
        engine::audio::SetBackend(std::make_unique<engine::SilentAudioBackend>());
        world = std::make_unique<engine::World>(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
        world->LoadSceneFileNow(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/MainMenu.json", 0);
        world->Frame(1.0f / 60);
    }
    void Click(const std::string& path) {
        auto* b = world->FindPath(path)->GetComponent<engine::ui::Button>();
        ASSERT_TRUE(b->Click()) << path;
        world->Frame(1.0f / 60);
    }
    std::string Label() { return world->FindPath("MainMenu/SettingsPanel/Box/Difficulty")->GetComponent<engine::ui::Text>()->text; }

    std::unique_ptr<engine::World> world;
};

TEST_F(MainMenuSettingsLabel, OpeningShowsTheStoredDifficulty) {
    struct Case {
        int stored;
        const char* label;
    };
    // 0 and 4 name no difficulty: the label keeps the scene's text.
    for (const Case& c : {Case{3, "nightmare"}, Case{1, "simple"}, Case{2, "normal"}, Case{0, "normal"}, Case{4, "normal"}}) {
        SCOPED_TRACE(c.stored);
        Start(c.stored);
        Click("MainMenu/SettingsButton");
        EXPECT_EQ(Label(), c.label);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("Difficulty"), c.stored) << "opening stores nothing";
    }
}

TEST_F(MainMenuSettingsLabel, TheArrowsStepFromThePanelsOwnValueAndReopeningShowsTheStore) {
    Start(3);
    Click("MainMenu/SettingsButton");
    ASSERT_EQ(Label(), "nightmare");
    // The scene's value is normal: one step up is nightmare, stored again.
    Click("MainMenu/SettingsPanel/Box/DifficultyUp");
    EXPECT_EQ(Label(), "nightmare");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Difficulty"), 3);

    Click("MainMenu/SettingsPanel/Box/Back");
    engine::PlayerPrefs::SetInt("Difficulty", 1);
    Click("MainMenu/SettingsButton");
    EXPECT_EQ(Label(), "simple");
}

}  // namespace
