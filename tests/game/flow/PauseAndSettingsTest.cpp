// The pause menu, the death screen, the development pause key and the settings controls.
#include "engine/audio/AudioMixer.h"
#include "engine/platform/DevelopmentPause.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/flow/DiedMenu.h"
#include "game/flow/PauseMenu.h"
#include "game/flow/SettingsManager.h"
#include "support/GameFixture.h"

using engine::PlayerPrefs;
using engine::Time;

namespace {

// Works the pause menu, death screen and settings of one loaded level and checks what they leave
// behind in time scale, visibility, preferences and mixers. SetUp loads level 2 and looks up the
// pause menu and the settings panel; both pointers belong to that scene, so they are not used
// after another load. The helpers read the results from outside, through the label's text, an
// object's active flag or a mixer parameter. TearDown clears the state that outlives a scene.
class PauseAndSettings : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("FlowLevel.json", 2);
        Frames(1);
        pause = world->FindFirst<game::PauseMenu>();
        settings = Get<game::SettingsManager>("PauseMenu/PauseUI");
    }
    void TearDown() override {
        // Mixer values survive a scene load, so without this the volumes of one test would show up
        // in the next.
        engine::audio::ResetMixerValues();
        // The handler set in the last test refers to a local variable of that test and must not be
        // called once it has ended.
        engine::development::SetPauseHandler({});
        GameFixture::TearDown();
    }
    std::string Label() const { return Get<engine::ui::Text>("PauseMenu/PauseUI/Difficulty")->text; }
    bool Shown(const char* path) const { return Object(path)->activeSelf(); }
    static float Param(const char* mixer, const char* name) {
        // A number no test expects, so a parameter that GetFloat does not fill in fails the
        // comparison.
        float v = 1234;
        engine::audio::FindMixer(mixer)->GetFloat(name, v);
        return v;
    }

    game::PauseMenu* pause = nullptr;
    game::SettingsManager* settings = nullptr;
};

}  // namespace

TEST_F(PauseAndSettings, OpeningSwapsTheControlsHoldsTimeSilentlyAndClosingUndoesIt) {
    pause->OpenPauseMenu();
    EXPECT_FALSE(Shown("PlayerUI"));
    EXPECT_TRUE(Shown("PauseMenu/PauseUI"));
    EXPECT_EQ(Time::timeScale, 0);
    // Opening makes no sound; the single press counted further down comes from closing.
    EXPECT_EQ(Plays("ButtonPress"), 0);
    pause->ClosePauseMenu();
    EXPECT_TRUE(Shown("PlayerUI"));
    EXPECT_FALSE(Shown("PauseMenu/PauseUI"));
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_EQ(Plays("ButtonPress"), 1);
}

// The label always shows the stored difficulty; a stored value that is no difficulty leaves it.
TEST_F(PauseAndSettings, OpeningShowsTheStoredDifficultyAndLeavesThePanelsOwnValue) {
    struct Case {
        int stored;
        const char* label;
    };
    Get<engine::ui::Text>("PauseMenu/PauseUI/Difficulty")->text = "stale";
    // The order carries the check: 3 replaces "stale" with "nightmare", 0 leaves that standing, 1
    // changes it to "simple", 4 leaves that standing, and 2 gives "normal".
    for (const Case c : {Case{3, "nightmare"}, Case{0, "nightmare"}, Case{1, "simple"}, Case{4, "simple"}, Case{2, "normal"}}) {
        PlayerPrefs::SetInt("Difficulty", c.stored);
        pause->OpenPauseMenu();
        EXPECT_EQ(Label(), c.label) << c.stored;
        EXPECT_EQ(settings->difficltySetting, 2) << "the panel steps from its scene value";
        pause->ClosePauseMenu();
    }
    // Stored nightmare with the panel at 2: the first press up stores 3 again.
    PlayerPrefs::SetInt("Difficulty", 3);
    pause->OpenPauseMenu();
    // From the panel's 2 this goes to 3. Had the panel taken over the stored 3, the step would
    // wrap round to 1 and "simple".
    settings->ChangeDifficultySettingsUp();
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 3);
    EXPECT_EQ(Label(), "nightmare");
}

TEST_F(PauseAndSettings, TheDifficultyCyclesBothWaysAndValuesOutsideOneToThreeChangeNothing) {
    struct Case {
        int from;
        bool up;
        int setting;
        const char* label;  // null: label and store untouched
    };
    // Up from 3 wraps to 1 and down from 1 wraps to 3. Down from 0 does not wrap: it gives -1,
    // then -2, and such values reach neither label nor store, while up from 0 lands on 1.
    const Case cases[] = {
        {0, true, 1, "simple"},   {1, true, 2, "normal"},    {2, true, 3, "nightmare"},  {3, true, 1, "simple"},
        {1, false, 3, "nightmare"}, {2, false, 1, "simple"}, {3, false, 2, "normal"},   {0, false, -1, nullptr},
        {-1, false, -2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.up ? " up" : " down"));
        // 7 is outside the range a step can store, so finding it afterwards proves that nothing
        // was written.
        PlayerPrefs::SetInt("Difficulty", 7);
        Get<engine::ui::Text>("PauseMenu/PauseUI/Difficulty")->text = "before";
        const int presses = Plays("ButtonPress");
        settings->difficltySetting = c.from;
        if (c.up) settings->ChangeDifficultySettingsUp();
        else settings->ChangeDifficultySettingsDown();
        EXPECT_EQ(settings->difficltySetting, c.setting);
        // The press sounds even when the step leads to no difficulty.
        EXPECT_EQ(Plays("ButtonPress"), presses + 1);
        EXPECT_EQ(Label(), c.label ? c.label : "before");
        EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), c.label ? c.setting : 7);
    }
}

TEST_F(PauseAndSettings, SlidersPassTheirValueToTheMixersWhichKeepItAcrossLoadsUnstored) {
    auto* music = Get<engine::ui::Slider>("PauseMenu/PauseUI/MusicSlider");
    auto* effects = Get<engine::ui::Slider>("PauseMenu/PauseUI/EffectsSlider");
    pause->OpenPauseMenu();
    music->SetValue(-12.5f);
    effects->SetValue(-17.5f);
    EXPECT_FLOAT_EQ(Param("MusicMixer", "volume_"), -12.5f);
    EXPECT_FLOAT_EQ(Param("EffectsMixer", "soundsvolume"), -17.5f);
    settings->SetSFXVolume(7);  // unclamped
    EXPECT_FLOAT_EQ(Param("EffectsMixer", "soundsvolume"), 7);
    world->LoadScene(3);
    Frames(1);
    EXPECT_FLOAT_EQ(Param("MusicMixer", "volume_"), -12.5f);
    EXPECT_FALSE(PlayerPrefs::Snapshot().dump().find("volume") != std::string::npos);
    EXPECT_EQ(Get<engine::ui::Slider>("PauseMenu/PauseUI/MusicSlider")->value, 0) << "a new slider shows its scene value";
}

TEST_F(PauseAndSettings, TheDeathScreenLeavesTimeRunningAndHidesOnlyWhenAsked) {
    auto* died = world->FindFirst<game::DiedMenu>();
    died->PlayerDied();
    EXPECT_TRUE(Shown("DiedMenu/DiedPanel"));
    EXPECT_EQ(Time::timeScale, 1);
    // Time passes to show that the screen does not close by itself.
    Seconds(1);
    EXPECT_TRUE(Shown("DiedMenu/DiedPanel"));
    died->PlayerDochNichtDed();
    EXPECT_FALSE(Shown("DiedMenu/DiedPanel"));
}

TEST_F(PauseAndSettings, ThePKeyAsksTheDevelopmentEnvironmentAndIsSilentWithoutOne) {
    engine::Input::SetKey("P", true);
    Frames(1);
    // The release gets a frame of its own, so the key going down again later counts as a new
    // press.
    engine::Input::SetKey("P", false);
    Frames(1);
    // With no handler set the key leaves no trace: nothing logged, and time keeps its speed.
    EXPECT_TRUE(infos.empty() && errors.empty());
    EXPECT_EQ(Time::timeScale, 1);
    int requests = 0;
    engine::development::SetPauseHandler([&] { ++requests; });
    engine::Input::SetKey("P", true);
    Frames(3);  // held: one request for the one press
    EXPECT_EQ(requests, 1);
}
