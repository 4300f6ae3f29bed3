// The level loader's Play with a stored level it cannot continue at, and its transitions out
// of a held (paused) game.
#include <climits>

#include "game/flow/DiedMenu.h"
#include "game/flow/Levelloader.h"
#include "game/flow/PauseMenu.h"
#include "game/flow/Timer_.h"
#include "support/GameFixture.h"

using engine::PlayerPrefs;
using engine::Time;

namespace {

constexpr float kLoaderFade = 0.6f;  // the "FadeOut" state of animations/fade.json

class Levelloader : public testing_support::GameFixture {
protected:
    game::Levelloader* Loader() const { return world->FindFirst<game::Levelloader>(); }
    int Scene() const { return world->activeSceneIndex(); }
};

// A stored level no scene has (below 1, or past the build list's six scenes) starts level 1.
// A fresh install's 0 is no fault; any other such value is reported once, and the stored value
// is left for the next level exit to replace.
TEST_F(Levelloader, PlayWithAStoredLevelNoSceneHasStartsLevelOne) {
    struct Case {
        int stored;
        bool reported;
    };
    for (const Case c : {Case{0, false}, Case{-1, true}, Case{6, true}, Case{99, true}, Case{INT_MAX, true}}) {
        SCOPED_TRACE(c.stored);
        Load("FlowLevel.json");
        world->LoadSceneNow(0);
        Frames(1);
        ASSERT_EQ(world->sceneCount(), 6);
        PlayerPrefs::SetInt("CurrentLevel", c.stored);
        const auto before = PlayerPrefs::Snapshot();
        errors.clear();
        Loader()->Play();
        EXPECT_EQ(Loader()->LevelToBeLoaded, 1);
        Seconds(kLoaderFade + 0.05f);
        EXPECT_EQ(Scene(), 1);
        EXPECT_EQ(PlayerPrefs::Snapshot(), before) << "Play leaves the stored value as it was";
        if (c.reported) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("CurrentLevel " + std::to_string(c.stored)), std::string::npos) << errors[0];
            EXPECT_EQ(errors[0].find("not in the build list"), std::string::npos) << "the loader never tried it";
        } else {
            EXPECT_TRUE(errors.empty()) << errors.front();
        }
        TearDown();
    }
}

// A restart under the pause keeps time held in the reloaded level; leaving that level must not
// carry the hold into the next one.
TEST_F(Levelloader, AfterARestartUnderThePauseTheNextLevelRunsAtFullSpeed) {
    Load("FlowLevel.json", 2);
    Frames(1);
    Seconds(1);
    world->FindFirst<game::PauseMenu>()->OpenPauseMenu();
    world->FindFirst<game::DiedMenu>()->LevelRestart();
    Frames(10);
    ASSERT_EQ(Scene(), 2);
    ASSERT_EQ(Time::timeScale, 0);
    Loader()->StartSceneTransition(3);  // as the level's exit does
    Seconds(kLoaderFade + 0.05f);
    ASSERT_EQ(Scene(), 3);
    EXPECT_EQ(Time::timeScale, 1);
    auto* timer = world->FindFirst<game::Timer_>();
    ASSERT_NE(timer, nullptr);
    const float start = timer->time;
    Seconds(1);
    EXPECT_NEAR(timer->time - start, 1, 0.05f) << "the new level's clock runs";
}

}  // namespace
