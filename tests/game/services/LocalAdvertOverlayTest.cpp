// The local advert service's overlay as the player sees it: the countdown to the reward, and
// one advert on screen at a time.
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/LocalAdService.h"
#include "engine/platform/ServiceScreen.h"
#include "engine/platform/Services.h"
#include "engine/ui/Text.h"
#include "support/GameFixture.h"

namespace {

namespace platform = engine::platform;
using platform::AdEventArgs;
using platform::RewardedAd;

class LocalAdvertOverlay : public testing_support::GameFixture {
protected:
    // A scene without an advert manager, and a service whose loads take 1 s and whose adverts
    // last 5 s.
    void SetUp() override {
        Load("Services.json");
        platform::AdvertConfig config;
        config.loadSeconds = 1;
        config.showSeconds = 5;
        config.skipAfterSeconds = 2;
        auto owned = std::make_unique<platform::LocalAdService>(config);
        ads = owned.get();
        platform::SetAdService(std::move(owned));
        Frames(1);
    }
    // A loaded advert that writes its events, named, into the log of this test.
    std::shared_ptr<RewardedAd> Loaded(const std::string& name) {
        auto ad = ads->CreateRewardedAd("unit");
        auto note = [this, name](const char* what) {
            return [this, name, what](RewardedAd*, const AdEventArgs& args) {
                events.push_back(name + " " + what + (args.message.empty() ? "" : ": " + args.message));
            };
        };
        ad->OnAdLoaded = note("loaded");
        ad->OnAdFailedToShow = note("failed to show");
        ad->OnAdOpening = note("opening");
        ad->OnUserEarnedReward = note("rewarded");
        ad->OnAdClosed = note("closed");
        ads->Load(ad, {});
        return ad;
    }
    std::string Countdown() const {
        engine::GameObject* o = world->FindPath("AdvertOverlay/Countdown");
        return o ? o->GetComponent<engine::ui::Text>()->text : "(no overlay)";
    }

    platform::LocalAdService* ads = nullptr;
    std::vector<std::string> events;
};

TEST_F(LocalAdvertOverlay, TheCountdownRoundsUpSoTheLastSecondStillReadsOne) {
    auto ad = Loaded("a");
    Seconds(1.1f);
    ASSERT_TRUE(ad->IsLoaded());
    ads->Show(ad);
    EXPECT_EQ(Countdown(), "Reward in 5") << "at once";
    // Read at the end of each frame: the whole seconds still to go, rounded up.
    std::vector<std::string> seen;
    for (int frame = 1; frame < 5 * 60; ++frame) {
        Frames(1);
        const std::string text = Countdown();
        if (seen.empty() || seen.back() != text) seen.push_back(text);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Reward in 5", "Reward in 4", "Reward in 3", "Reward in 2", "Reward in 1"}));
    Frames(2);
    EXPECT_EQ(Countdown(), "(no overlay)") << "closed at the end";
    EXPECT_EQ(events, (std::vector<std::string>{"a loaded", "a opening", "a rewarded", "a closed"}));
}

TEST_F(LocalAdvertOverlay, ASecondShowWhileOneIsOnScreenIsRefused) {
    auto first = Loaded("a");
    auto second = Loaded("b");
    Seconds(1.1f);
    ASSERT_TRUE(first->IsLoaded() && second->IsLoaded());
    ads->Show(first);
    engine::GameObject* overlay = ads->overlay();
    ASSERT_NE(overlay, nullptr);
    Seconds(1);
    ads->Show(second);
    Frames(1);
    EXPECT_EQ(world->FindAll<platform::ServiceScreen>().size(), 1u) << "one overlay";
    EXPECT_EQ(ads->overlay(), overlay);
    EXPECT_TRUE(second->IsLoaded()) << "the refused advert can still be shown later";
    Seconds(4.2f);  // the first runs to its end
    EXPECT_EQ(events, (std::vector<std::string>{"a loaded", "b loaded", "a opening",
                                                "b failed to show: another advert is showing", "a rewarded",
                                                "a closed"}));
    EXPECT_EQ(ads->overlay(), nullptr);
    ads->Show(second);
    EXPECT_NE(ads->overlay(), nullptr) << "now it shows";
}

}  // namespace
