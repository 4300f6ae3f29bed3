// Level progression: the exit, the fade, the level clock, best times and Play.
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Animator.h"
#include "game/flow/DiedMenu.h"
#include "game/flow/Levelloader.h"
#include "game/flow/PauseMenu.h"
#include "game/flow/Timer_.h"
#include "game/shared/Difficulty.h"
#include "support/GameFixture.h"

using engine::PlayerPrefs;
using engine::Time;
using game::LevelKey;

namespace {

constexpr float kFade = 0.6f;  // the "FadeOut" state of animations/fade.json

class LevelFlow : public testing_support::GameFixture {
protected:
    // The flow fixture as the level with the given build index; the build list is the game's.
    void Level(int buildIndex) {
        Load("FlowLevel.json", buildIndex);
        Frames(1);
    }
    game::Timer_* Timer() const { return world->FindFirst<game::Timer_>(); }
    game::Levelloader* Loader() const { return world->FindFirst<game::Levelloader>(); }
    std::string FadeState() const { return Get<engine::Animator>("FadeOverlay")->currentState(); }
    // A body walks into the exit trigger.
    void EnterExit() {
        Object("Walker")->transform().SetPosition({10, 0});
        Frames(2);
    }
    void LeaveExit() {
        Object("Walker")->transform().SetPosition({0, 0});
        Frames(2);
    }
    int Scene() const { return world->activeSceneIndex(); }
};

}  // namespace

TEST_F(LevelFlow, AFreshSceneFadesIn) {
    Level(3);
    EXPECT_EQ(FadeState(), "FadeIn");
}

// The best-time rule: 0.0 is no time; only a lower time replaces the stored one.
TEST_F(LevelFlow, FinishingLevelThreeStoresTheBestTimeAndLoadsLevelFourAfterTheFade) {
    struct Case {
        float storedBest, time, expectedBest;
    };
    for (const Case c : {Case{0, 42.5f, 42.5f}, Case{42.5f, 50, 42.5f}, Case{42.5f, 40, 40}, Case{42.5f, 42.5f, 42.5f}}) {
        SCOPED_TRACE(testing::Message() << "stored " << c.storedBest << ", finished in " << c.time);
        Level(3);
        if (c.storedBest != 0) PlayerPrefs::SetFloat("Highscore3", c.storedBest);
        Timer()->time = c.time;
        EnterExit();
        EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Highscore3"), c.expectedBest);
        EXPECT_EQ(PlayerPrefs::GetInt("isDone3"), 1);
        EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 4);
        EXPECT_FALSE(PlayerPrefs::HasKey("CompletedGame"));
        EXPECT_EQ(FadeState(), "FadeOut");
        Seconds(kFade - 0.1f);
        EXPECT_EQ(Scene(), 3) << "the load waits for the end of the fade";
        Seconds(0.15f);
        EXPECT_EQ(Scene(), 4);
        EXPECT_EQ(FadeState(), "FadeIn");
        TearDown();
    }
}

TEST_F(LevelFlow, TheLastLevelCompletesTheGameAndReturnsToTheMenu) {
    Level(5);
    ASSERT_EQ(world->sceneCount(), 6);
    Timer()->time = 100;
    EnterExit();
    EXPECT_EQ(PlayerPrefs::GetInt("CompletedGame"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("isDone5"), 1);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Highscore5"), 100);
    Seconds(kFade + 0.05f);
    EXPECT_EQ(Scene(), 0);
}

TEST_F(LevelFlow, ASecondEntryDuringTheFadeWritesTheSameKeysAndLoadsOnce) {
    Level(2);
    Timer()->time = 30;
    EnterExit();
    LeaveExit();
    Timer()->time = 31;  // the clock ran on: not lower, so not stored
    EnterExit();
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Highscore2"), 30);
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 3);
    EXPECT_FLOAT_EQ(Timer()->saveTime, 31);
    Seconds(kFade);
    EXPECT_EQ(Scene(), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LevelFlow, TheClockStopsUnderThePauseMenuAndRunsBehindTheDeathScreen) {
    Level(1);
    auto* pause = world->FindFirst<game::PauseMenu>();
    const float start = Timer()->time;
    Seconds(1);
    pause->OpenPauseMenu();
    Seconds(2);
    pause->ClosePauseMenu();
    Seconds(1);
    EXPECT_NEAR(Timer()->time - start, 2, 0.05f);
    world->FindFirst<game::DiedMenu>()->PlayerDied();
    Seconds(2);
    EXPECT_NEAR(Timer()->time - start, 4, 0.05f);
    EXPECT_EQ(Time::timeScale, 1);
}

TEST_F(LevelFlow, TransitionsRunTheFadeAtFullSpeedEvenFromThePause) {
    Level(2);
    // Not a first start: the main menu it fades into writes nothing of its own.
    PlayerPrefs::SetInt("DifficultySet", 1);
    const nlohmann::json before = PlayerPrefs::Snapshot();
    world->FindFirst<game::PauseMenu>()->OpenPauseMenu();
    Timer()->time = 12;
    Loader()->StartSceneTransitionButton(0);
    EXPECT_EQ(Time::timeScale, 1);
    Seconds(kFade + 0.05f);
    EXPECT_EQ(Scene(), 0);
    // A button transition stores nothing.
    EXPECT_EQ(PlayerPrefs::Snapshot(), before);
}

TEST_F(LevelFlow, RestartUnderThePauseReloadsTheLevelWithTimeStillHeld) {
    Level(2);
    Seconds(1);
    world->FindFirst<game::PauseMenu>()->OpenPauseMenu();
    world->FindFirst<game::DiedMenu>()->LevelRestart();
    Frames(1);
    EXPECT_EQ(Scene(), 2);
    EXPECT_EQ(Time::timeScale, 0);
    Frames(10);
    EXPECT_EQ(Timer()->time, 0) << "a new clock, held by the pause";
    EXPECT_FALSE(Object("PauseMenu/PauseUI")->activeSelf());
}

// The menu's Play continues at the stored level; a fresh install (0, the menu itself) and any
// other value below 1 start level 1.
TEST_F(LevelFlow, PlayContinuesAtTheStoredLevelAndAFreshInstallStartsLevelOne) {
    struct Case {
        std::optional<int> stored;
        int expected;
    };
    for (const Case c : {Case{std::nullopt, 1}, Case{0, 1}, Case{-3, 1}, Case{1, 1}, Case{4, 4}}) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        Load("FlowLevel.json");
        world->LoadSceneNow(0);
        Frames(1);
        if (c.stored) PlayerPrefs::SetInt("CurrentLevel", *c.stored);
        const auto before = PlayerPrefs::Snapshot();
        Loader()->Play();
        EXPECT_EQ(Loader()->LevelToBeLoaded, c.expected);
        EXPECT_EQ(Plays("ButtonPress"), 1);
        Seconds(kFade + 0.05f);
        EXPECT_EQ(Scene(), c.expected);
        EXPECT_EQ(PlayerPrefs::Snapshot(), before) << "Play stores nothing";
        TearDown();
    }
}

// A transition to a scene the build does not have (one past the last, or far beyond) is
// reported by the loader, and the menu fades back in rather than staying black.
TEST_F(LevelFlow, ALevelOutsideTheBuildIsReportedAndTheMenuFadesBackIn) {
    for (const int index : {6, 9}) {
        SCOPED_TRACE(index);
        Load("FlowLevel.json");
        world->LoadSceneNow(0);
        Frames(1);
        ASSERT_EQ(world->sceneCount(), 6);
        errors.clear();
        Loader()->StartSceneTransitionButton(index);
        Seconds(kFade + 0.05f);
        EXPECT_EQ(Scene(), 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("scene build index " + std::to_string(index)), std::string::npos) << errors[0];
        EXPECT_EQ(FadeState(), "FadeIn");
        TearDown();
    }
}

TEST_F(LevelFlow, ALevelOpenedByPathKeepsNoProgressLeadsToTheMenuAndRestartsFromItsFile) {
    Level(-1);
    PlayerPrefs::SetInt("CurrentLevel", 3);
    const auto before = PlayerPrefs::Snapshot();
    Timer()->time = 20;
    EnterExit();
    EXPECT_EQ(PlayerPrefs::Snapshot(), before);
    Seconds(kFade + 0.05f);
    EXPECT_EQ(Scene(), 0);
    Load("FlowLevel.json");
    Frames(1);
    Object("Walker")->transform().SetPosition({3, 3});
    world->FindFirst<game::DiedMenu>()->LevelRestart();
    Frames(1);
    EXPECT_EQ(Object("Walker")->transform().position(), (engine::Vec2{0, 0}));
}

// Pausing while the exit's fade runs holds the fade; the half-dark overlay must not swallow the
// touch on Resume, or a phone player could never leave the pause.
TEST_F(LevelFlow, ThePauseOpenedDuringAFadeCanBeClosedByTouchAndTheFadeGoesOn) {
    Level(2);
    EnterExit();
    Seconds(0.3f);
    world->FindFirst<game::PauseMenu>()->OpenPauseMenu();
    Seconds(1);
    EXPECT_EQ(Scene(), 2) << "the fade is held";
    const engine::Vec2 resume{640, 360 + 220 * 720.0f / 1080};  // the button's centre on a 1280 x 720 output
    engine::Input::PointerDown(0, resume);
    Frames(1);
    engine::Input::PointerUp(0, resume);
    Frames(1);
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FALSE(Object("PauseMenu/PauseUI")->activeSelf());
    Seconds(0.4f);
    EXPECT_EQ(Scene(), 3);
}
