// The advert manager's retries of failed loads: they start short again after a load that
// worked, and a failure of an advert the manager has already replaced starts none.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/platform/LocalAdService.h"
#include "engine/platform/Services.h"
#include "game/services/Admanager.h"
#include "support/GameFixture.h"

namespace {

namespace platform = engine::platform;
using game::Admanager;

constexpr const char* kLoaded = "HandleRewardedAdLoaded event received";
constexpr const char* kFailedToLoad = "HandleRewardedAdFailedToLoad event received with message: ";

// The local service (loads take 1 s), counting the loads asked of it.
class CountingLoads : public platform::LocalAdService {
public:
    using LocalAdService::LocalAdService;
    void Load(const std::shared_ptr<platform::RewardedAd>& ad, const platform::AdRequest& request) override {
        ++loads;
        LocalAdService::Load(ad, request);
    }
    int loads = 0;
};

class AdvertRetry : public testing_support::GameFixture {
protected:
    void Start(bool offline) {
        Load("Adverts.json", 1);
        auto owned = std::make_unique<CountingLoads>(platform::Config().adverts);
        ads = owned.get();
        platform::SetAdService(std::move(owned));
        ads->SetOffline(offline);
        Frames(1);
        manager = Admanager::instance.get();
        ASSERT_NE(manager, nullptr);
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(infos.begin(), infos.end(), line)); }
    // Steps until the line has come `times` times in all; false when it does not within the limit.
    bool Until(const std::string& line, int times, float limit) {
        for (int i = 0; i < static_cast<int>(limit / kFrame) && Count(line) < times; ++i) Frames(1);
        return Count(line) >= times;
    }

    CountingLoads* ads = nullptr;
    Admanager* manager = nullptr;
};

TEST_F(AdvertRetry, ALoadThatWorksMakesTheNextFailureRetryAfterOneSecondAgain) {
    Start(/*offline=*/true);
    // Failures back off: retries 1, 2 and 4 s after them, the next one 8 s.
    ASSERT_TRUE(Until(kFailedToLoad, 4, 20));
    EXPECT_NEAR(manager->retryIn(), 8, 0.05f);
    ads->SetOffline(false);
    ASSERT_TRUE(Until(kLoaded, 1, 10));
    ASSERT_TRUE(manager->AdvertAvailable());

    // The network drops again, and the advert is used up: its close loads the next.
    ads->SetOffline(true);
    manager->ShowRewardedAD();
    Frames(1);
    ads->Skip();
    ASSERT_TRUE(Until(kFailedToLoad, 5, 3));
    EXPECT_NEAR(manager->retryIn(), Admanager::kFirstRetry, 0.05f) << "the back-off began again with the success";
}

TEST_F(AdvertRetry, AFailureOfAReplacedAdvertStartsNoRetry) {
    Start(/*offline=*/false);
    // A service may hold on to an advert the manager has let go of and report on it later;
    // this test holds the first one.
    const std::shared_ptr<platform::RewardedAd> replaced = manager->rewarded;
    Seconds(0.5f);
    manager->RequestRewaredAD();  // the one the manager holds from now on
    ASSERT_NE(manager->rewarded, replaced);
    ads->SetOffline(true);
    ASSERT_TRUE(Until(kFailedToLoad, 1, 1)) << "the replaced advert's load ends first, and fails";
    ads->SetOffline(false);
    EXPECT_LT(manager->retryIn(), 0) << "no retry for an advert no longer in hand";

    ASSERT_TRUE(Until(kLoaded, 1, 1));
    ASSERT_TRUE(manager->AdvertAvailable());
    for (int i = 0; i < static_cast<int>(5 / kFrame); ++i) {
        Frames(1);
        ASSERT_TRUE(manager->AdvertAvailable()) << "the loaded advert was dropped " << i + 1 << " frames later";
    }
    EXPECT_EQ(ads->loads, 2);
    EXPECT_EQ(Count(kLoaded), 1);
}

}  // namespace
