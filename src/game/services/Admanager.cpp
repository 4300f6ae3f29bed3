/*
 * Fetches rewarded adverts one after another through the whole run and turns an earned reward into
 * a revive. RequestRewaredAD creates the advert, ties its events to the handlers and loads it;
 * closing it requests the next one. A failed load only sets retryIn_, which Update counts down
 * before it requests again, with waits that grow up to a limit.
 */
#include "game/services/Admanager.h"

#include <algorithm>
#include <charconv>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/Services.h"
#include "game/player/LivesManager.h"

namespace game {

Admanager::Admanager() {
    const engine::platform::AdvertConfig& config = engine::platform::Config().adverts;
    AppID = config.appId;
    interstitialID = config.interstitialUnit;
    rewardedID = config.rewardedUnit;
}

void Admanager::Awake() {
    if (instance) {
        engine::Destroy(&gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

void Admanager::Start() {
    engine::platform::Ads().Initialize([] {});
    RequestRewaredAD();
}

void Admanager::Update() {
    if (retryIn_ < 0) return;
    // Unscaled time, so the wait also runs down while the game's time scale is zero.
    retryIn_ -= engine::Time::unscaledDeltaTime;
    // The tolerance counts a rounding remainder as elapsed, so it does not cost an extra frame.
    if (retryIn_ > 1e-6f) return;
    // Cleared before the request, so a failure reported during that call can set a new wait
    // without it being overwritten.
    retryIn_ = -1;
    RequestRewaredAD();
}

void Admanager::RequestRewaredAD() {
    engine::platform::AdService& ads = engine::platform::Ads();
    rewarded = ads.CreateRewardedAd(rewardedID);
    // The handlers reach this manager through a handle: an event after it is gone does nothing.
    engine::Ref<Admanager> self = this;
    auto bind = [self](void (Admanager::*handler)(RewardedAd*, const AdEventArgs&)) {
        return [self, handler](RewardedAd* sender, const AdEventArgs& args) {
            if (Admanager* m = self.get()) (m->*handler)(sender, args);
        };
    };
    // The handlers are attached before Load, so no event of this load comes too early for them.
    rewarded->OnAdLoaded = bind(&Admanager::HandleRewardedAdLoaded);
    rewarded->OnAdFailedToLoad = bind(&Admanager::HandleRewardedAdFailedToLoad);
    rewarded->OnAdOpening = bind(&Admanager::HandleRewardedAdOpening);
    rewarded->OnAdFailedToShow = bind(&Admanager::HandleRewardedAdFailedToShow);
    rewarded->OnUserEarnedReward = bind(&Admanager::HandleUserEarnedReward);
    rewarded->OnAdClosed = bind(&Admanager::HandleRewardedAdClosed);
    Rrequest = engine::platform::AdRequest{};
    ads.Load(rewarded, Rrequest);
}

void Admanager::ShowRewardedAD() { engine::platform::Ads().Show(rewarded); }

void Admanager::HandleRewardedAdLoaded(RewardedAd*, const AdEventArgs&) {
    engine::log::Info("HandleRewardedAdLoaded event received");
    nextRetry_ = kFirstRetry;
}

void Admanager::HandleRewardedAdFailedToLoad(RewardedAd* sender, const AdEventArgs&) {
    engine::log::Info("HandleRewardedAdFailedToLoad event received with message: ");
    // Only the advert in hand is retried; a late failure of a dropped one changes nothing.
    if (sender != rewarded.get()) return;
    retryIn_ = nextRetry_;
    // A first wait of w grows to 2w, then 4w, until kLongestRetry caps it; a successful load goes
    // back to kFirstRetry.
    nextRetry_ = std::min(nextRetry_ * 2, kLongestRetry);
}

void Admanager::HandleRewardedAdOpening(RewardedAd*, const AdEventArgs&) {
    engine::log::Info("HandleRewardedAdOpening event received");
}

void Admanager::HandleRewardedAdFailedToShow(RewardedAd*, const AdEventArgs&) {
    engine::log::Info("HandleRewardedAdFailedToShow event received with message: ");
}

void Admanager::HandleUserEarnedReward(RewardedAd*, const AdEventArgs& args) {
    engine::log::Info("HandleRewardedAdRewarded event received for " + ShortestAmount(args.reward.amount) + " " +
                      args.reward.type);
    if (LivesManager* lives = engine::FindFirst<LivesManager>()) lives->Revive_Player();
}

void Admanager::HandleRewardedAdClosed(RewardedAd*, const AdEventArgs&) {
    engine::log::Info("HandleRewardedAdClosed event received");
    // A rewarded advert can be shown once, so the next is fetched as soon as this one closes.
    RequestRewaredAD();
}

void Admanager::SetOffline(bool offline) { engine::platform::Ads().SetOffline(offline); }

std::string ShortestAmount(double amount) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, amount);
    return std::string(buf, r.ptr);
}

void Admanager::Reflect(engine::Type<Admanager>& t) {
    t.field("AppID", &Admanager::AppID)
        .field("interstitialID", &Admanager::interstitialID)
        .field("rewardedID", &Admanager::rewardedID)
        .method("RequestRewaredAD", &Admanager::RequestRewaredAD)
        .method("ShowRewardedAD", &Admanager::ShowRewardedAD)
        .method("SetOffline", &Admanager::SetOffline);
}

}  // namespace game

using game::Admanager;
SCHILDWACHT_COMPONENT(Admanager);
