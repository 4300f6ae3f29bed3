// The "no advert available" line under the death screen's Revive in level 1, frame by frame:
// quiet while an advert is loaded, on screen, or loading after one was shown; steady while the
// network is away and the loads are retried.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/platform/LocalAdService.h"
#include "engine/platform/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/player/LivesManager.h"
#include "support/GameFixture.h"

namespace {

constexpr const char* kHint = "no advert available";

class AdvertHint : public testing_support::GameFixture {
protected:
    void Start(bool offline) {
        NewWorld();
        ads = engine::platform::LocalAds();
        ASSERT_NE(ads, nullptr);
        ads->SetOffline(offline);
        world->LoadSceneFileNow(LevelFile(1), 1);
        Seconds(1.2f);  // the first load takes a second
        world->FindPath("Player")->GetComponent<game::LivesManager>()->ChangePlayerLives(-1000);
        Frames(1);
        ASSERT_TRUE(world->FindPath("DiedMenu/DiedPanel")->activeSelf());
    }
    void Click(const std::string& path) {
        ASSERT_TRUE(world->FindPath(path)->GetComponent<engine::ui::Button>()->Click()) << path;
    }
    std::string Hint() { return world->FindPath("DiedMenu/DiedPanel/NoAdvert")->GetComponent<engine::ui::Text>()->text; }
    // The first frame within the next `seconds` whose hint differs from `expected`; -1 if none.
    int FirstFrameShowingOtherThan(const std::string& expected, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            Frames(1);
            if (Hint() != expected) return i;
        }
        return -1;
    }

    engine::platform::LocalAdService* ads = nullptr;
};

TEST_F(AdvertHint, QuietWhileTheAdvertPlaysAndWhileTheNextLoadsAfterASkip) {
    Start(false);
    EXPECT_EQ(Hint(), "") << "an advert is loaded";
    Click("DiedMenu/DiedPanel/ReviveButton");
    Frames(1);
    ASSERT_TRUE(ads->showing());
    EXPECT_EQ(FirstFrameShowingOtherThan("", 2.2f), -1) << "while the advert plays";
    ASSERT_TRUE(world->FindPath("AdvertOverlay/Skip")->activeSelf());
    Click("AdvertOverlay/Skip");
    EXPECT_EQ(FirstFrameShowingOtherThan("", 2.0f), -1) << "after the skip, while the next advert loads";
    EXPECT_TRUE(ads->overlay() == nullptr && world->FindPath("DiedMenu/DiedPanel")->activeSelf());
}

TEST_F(AdvertHint, SteadyWhileNoNetworkAndGoneOnceAnAdvertLoads) {
    Start(true);
    EXPECT_EQ(Hint(), kHint);
    // The retries' loads (after 1, 2 and 4 s) do not make it blink.
    EXPECT_EQ(FirstFrameShowingOtherThan(kHint, 9.0f), -1);
    ads->SetOffline(false);
    Seconds(10.0f);
    EXPECT_EQ(Hint(), "");
}

}  // namespace
