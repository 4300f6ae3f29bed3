#pragma once
// Keeps one rewarded advert loaded for the whole run, shows it on request and revives the
// player on its reward. One for the whole run, like the audio manager.
//
// Beyond the original game: a failed load is tried again after 1, 2, 4, ... seconds (at most
// 60 s apart, in unscaled time so a paused death screen still retries), so one network
// hiccup at start no longer costs every revive of the run.
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/platform/AdService.h"

namespace game {

class Admanager : public engine::Component {
public:
    using RewardedAd = engine::platform::RewardedAd;
    using AdEventArgs = engine::platform::AdEventArgs;

    std::shared_ptr<RewardedAd> interstitial;  // declared; never created or used
    std::shared_ptr<RewardedAd> rewarded;
    engine::platform::AdRequest Irequest;  // declared; never used
    engine::platform::AdRequest Rrequest;
    // Defaults from assets/config/services.json; the scene may replace them.
    std::string AppID;
    std::string interstitialID;
    std::string rewardedID;
    static inline engine::Ref<Admanager> instance;

    // The first retry's wait and the longest one, in seconds.
    static constexpr float kFirstRetry = 1.0f;
    static constexpr float kLongestRetry = 60.0f;

    Admanager();

    void RequestRewaredAD();
    void ShowRewardedAD();

    void HandleRewardedAdLoaded(RewardedAd* sender, const AdEventArgs& args);
    void HandleRewardedAdFailedToLoad(RewardedAd* sender, const AdEventArgs& args);
    void HandleRewardedAdOpening(RewardedAd* sender, const AdEventArgs& args);
    void HandleRewardedAdFailedToShow(RewardedAd* sender, const AdEventArgs& args);
    void HandleUserEarnedReward(RewardedAd* sender, const AdEventArgs& args);
    void HandleRewardedAdClosed(RewardedAd* sender, const AdEventArgs& args);

    // Whether a loaded advert is waiting to be shown.
    bool AdvertAvailable() const { return rewarded && rewarded->IsLoaded(); }
    // Whether a load has failed since the last advert loaded (the retries are running).
    bool LoadFailing() const { return nextRetry_ > kFirstRetry; }
    // Seconds until the next retry of a failed load; negative when none is due.
    float retryIn() const { return retryIn_; }
    // The local service's network switch, for tests and scripts.
    void SetOffline(bool offline);

    static void Reflect(engine::Type<Admanager>& t);

private:
    void Awake() override;
    void Start() override;
    void Update() override;

    float nextRetry_ = kFirstRetry;
    float retryIn_ = -1;
};

// The shortest decimal text of the amount: "1" for 1.0, "2.5" for 2.5.
std::string ShortestAmount(double amount);

}  // namespace game
