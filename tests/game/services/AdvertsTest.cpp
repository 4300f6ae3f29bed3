// The rewarded revive on the local advert service: loads, shows, rewards, closes, retries.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/LocalAdService.h"
#include "engine/platform/Services.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/player/LivesManager.h"
#include "game/services/Admanager.h"
#include "game/services/Adshelper.h"
#include "support/GameFixture.h"

namespace {

namespace platform = engine::platform;
using game::Admanager;

constexpr const char* kAdLoaded = "HandleRewardedAdLoaded event received";
constexpr const char* kAdFailedToLoad = "HandleRewardedAdFailedToLoad event received with message: ";
constexpr const char* kOpening = "HandleRewardedAdOpening event received";
constexpr const char* kFailedToShow = "HandleRewardedAdFailedToShow event received with message: ";
constexpr const char* kRewarded = "HandleRewardedAdRewarded event received for 1 Revive";
constexpr const char* kClosed = "HandleRewardedAdClosed event received";

// Counts the service's initialisations; otherwise the local service.
class CountingAds : public platform::LocalAdService {
public:
    using LocalAdService::LocalAdService;
    // Counts the call before passing it on, and hands the callback through unchanged so that the
    // start-up completes as usual.
    void Initialize(std::function<void()> done) override {
        ++initialised;
        LocalAdService::Initialize(std::move(done));
    }
    int initialised = 0;
};

// Runs the advert manager, the death panel and the lives together on a counting local service.
// Each test calls Start first, as the pointers below are null until then; it loads the scene
// itself because the service and its offline state must be in place before the first frame. The
// tests then let time pass and compare the logged advert lines with what the panel and the lives
// show.
class Adverts : public testing_support::GameFixture {
protected:
    // Configured times: loads take 1 s, an advert 5 s, the skip control comes after 2 s.
    void Start(bool offline = false) {
        Load("Adverts.json", 1);
        auto owned = std::make_unique<CountingAds>(platform::Config().adverts);
        // The pointer is taken before the move, which leaves owned empty. The platform owns the
        // service from then on, and ads only refers to it.
        ads = owned.get();
        platform::SetAdService(std::move(owned));
        // Set before the first frame, so that the very first load already fails in an offline
        // start.
        ads->SetOffline(offline);
        Frames(1);
        manager = Admanager::instance.get();
        lives = Get<game::LivesManager>("Player");
    }
    void Die() {
        lives->ChangePlayerLives(-1000);
        engine::Time::timeScale = 0;  // as the death screen holds the game
    }
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on to its
    // next line.
    void Click(const std::string& path) { ASSERT_TRUE(Get<engine::ui::Button>(path)->Click()) << path; }
    int Count(const std::string& line) const { return static_cast<int>(std::count(infos.begin(), infos.end(), line)); }
    // The advert lines in the order they came.
    std::vector<std::string> AdLines() const {
        std::vector<std::string> out;
        // With a start position of 0, rfind can match only at the front of the line, which makes
        // this a prefix test.
        for (const auto& l : infos)
            if (l.rfind("HandleRewarded", 0) == 0) out.push_back(l);
        return out;
    }
    std::string Hint() const { return Get<engine::ui::Text>("DiedMenu/DiedPanel/NoAdvert")->text; }
    bool PanelShown() const { return Object("DiedMenu/DiedPanel")->activeSelf(); }

    CountingAds* ads = nullptr;
    Admanager* manager = nullptr;
    game::LivesManager* lives = nullptr;
};

TEST_F(Adverts, RewardRevivesFirstThenTheCloseLoadsTheNextAdvert) {
    Start();
    Seconds(1.1f);
    ASSERT_EQ(AdLines(), std::vector<std::string>{kAdLoaded});
    Die();
    ASSERT_TRUE(PanelShown());
    Click("DiedMenu/DiedPanel/Revive");
    Frames(1);
    ASSERT_NE(ads->overlay(), nullptr);
    const auto* shown = manager->rewarded.get();
    Seconds(4.8f);  // unscaled: the held game does not hold the advert
    EXPECT_TRUE(PanelShown()) << "no reward before the end of the advert";
    Seconds(0.3f);
    EXPECT_EQ(AdLines(), (std::vector<std::string>{kAdLoaded, kOpening, kRewarded, kClosed}));
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(lives->currentLives, lives->startLives);
    EXPECT_EQ(engine::Time::timeScale, 1);
    EXPECT_EQ(ads->overlay(), nullptr);
    EXPECT_NE(manager->rewarded.get(), shown) << "a new advert after the close";
    Seconds(1.1f);
    EXPECT_EQ(Count(kAdLoaded), 2);
}

TEST_F(Adverts, SkippingClosesWithoutARevive) {
    Start();
    Seconds(1.1f);
    Die();
    Click("DiedMenu/DiedPanel/Revive");
    Seconds(1.5f);
    EXPECT_FALSE(world->FindPath("AdvertOverlay/Skip")->activeSelf()) << "no skip control at first";
    Seconds(1.0f);
    ASSERT_TRUE(world->FindPath("AdvertOverlay/Skip")->activeSelf());
    Click("AdvertOverlay/Skip");
    Frames(1);
    EXPECT_EQ(AdLines(), (std::vector<std::string>{kAdLoaded, kOpening, kClosed}));
    EXPECT_TRUE(PanelShown());
    EXPECT_LE(lives->currentLives, 0);
    Seconds(1.1f);
    EXPECT_EQ(Count(kAdLoaded), 2) << "the skip still loads the next advert";
    Seconds(5);
    EXPECT_EQ(Count(kRewarded), 0);
}

TEST_F(Adverts, OfflineStartShowsTheHintAndTheRetryBringsTheAdvertBack) {
    Start(/*offline=*/true);
    Seconds(1.1f);
    EXPECT_EQ(AdLines(), std::vector<std::string>{kAdFailedToLoad});
    Die();
    Frames(1);
    EXPECT_EQ(Hint(), "no advert available");
    Click("DiedMenu/DiedPanel/Revive");
    Frames(1);
    EXPECT_EQ(Count(kFailedToShow), 1);
    EXPECT_EQ(ads->overlay(), nullptr);
    EXPECT_TRUE(PanelShown());

    // Retries 1, 2, 4 s after each failure, counted while the game is held.
    std::vector<long long> failures;
    int seen = 1;
    for (int i = 0; i < 60 * 12; ++i) {
        Frames(1);
        if (Count(kAdFailedToLoad) > seen) {
            seen = Count(kAdFailedToLoad);
            failures.push_back(engine::Time::frameCount);
        }
    }
    // Failures at ~1.1 s + (1+1), (2+1), (4+1) s: each retry's load takes its second as well.
    ASSERT_GE(failures.size(), 3u);
    EXPECT_NEAR((failures[1] - failures[0]) / 60.0, 3.0, 0.05);
    EXPECT_NEAR((failures[2] - failures[1]) / 60.0, 5.0, 0.05);

    ads->SetOffline(false);
    Seconds(10.5f);  // the next retry is at most 8 s away, and its load takes 1 s
    EXPECT_EQ(Count(kAdLoaded), 1);
    Frames(1);
    EXPECT_EQ(Hint(), "");
    Click("DiedMenu/DiedPanel/Revive");
    Seconds(5.2f);
    EXPECT_EQ(Count(kRewarded), 1);
    EXPECT_FALSE(PanelShown());
}

TEST_F(Adverts, TheRetryWaitNeverExceedsAMinute) {
    Start(true);
    float longest = 0;
    // Waits of 1, 2, 4, 8, 16 and 32 s with their loads are over after about 70 s. In 400 s an
    // unlimited doubling would go on to 64 and 128 s and break the bound.
    for (int i = 0; i < 60 * 400; ++i) {
        Frames(1);
        longest = std::max(longest, manager->retryIn());
    }
    // The remaining wait is read once a frame, so the largest value seen can lie a frame's length
    // below the limit. The tolerance covers that.
    EXPECT_NEAR(longest, Admanager::kLongestRetry, 0.05f);
}

TEST_F(Adverts, ASecondManagerInALaterSceneRemovesItselfWithoutASecondInit) {
    Start();
    ASSERT_EQ(ads->initialised, 1);
    // Loads the same scene again, which brings a second manager along with it. The first one must
    // outlive the change of scene and stay the shared instance.
    world->LoadSceneFileNow(std::string(SCHILDWACHT_SOURCE_DIR) + "/tests/game/fixtures/Adverts.json", 2);
    Frames(2);
    EXPECT_EQ(Admanager::instance.get(), manager);
    EXPECT_EQ(world->FindAll<Admanager>().size(), 1u);
    EXPECT_EQ(ads->initialised, 1);
    EXPECT_EQ(world->FindFirst<game::Adshelper>()->admanager.get(), manager) << "the new scene's helper finds it";
}

TEST_F(Adverts, ARewardInASceneWithoutAPlayerRevivesNobody) {
    Start();
    Seconds(1.1f);
    Object("Player")->SetActive(false);
    // Called directly, since without a player there is no death and no panel whose button could be
    // pressed.
    manager->ShowRewardedAD();
    Seconds(5.2f);
    EXPECT_EQ(Count(kRewarded), 1);
    EXPECT_EQ(Count(kClosed), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Adverts, EventsFromAnotherThreadWaitForTheMainLoop) {
    Start();
    std::atomic<int> calls{0};
    std::thread::id handlerThread;
    // No load is requested for this advert, so the posted event is the only thing that can mark it
    // as loaded.
    auto ad = ads->CreateRewardedAd("unit");
    ad->OnAdLoaded = [&](platform::RewardedAd*, const platform::AdEventArgs&) {
        ++calls;
        handlerThread = std::this_thread::get_id();
    };
    // The join makes sure the post has finished before the count is read. A count of 0 then means
    // the event is waiting for a frame, not that the thread is late.
    std::thread([&] { ads->Post(ad, platform::AdEvent::Loaded); }).join();
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_TRUE(ad->IsLoaded());
}

TEST(AdvertReward, AmountInItsShortestForm) {
    // 0.1 has no exact double, so printing with full precision would give a long tail of digits.
    // The shortest form is the fewest digits that read back as the same value.
    for (const auto& [amount, text] : std::vector<std::pair<double, std::string>>{
             {1.0, "1"}, {10.0, "10"}, {2.5, "2.5"}, {0.1, "0.1"}, {0.0, "0"}})
        EXPECT_EQ(game::ShortestAmount(amount), text) << amount;
}

}  // namespace
