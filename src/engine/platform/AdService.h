#pragma once
// The rewarded-advert service port. The game creates a rewarded advert for a unit, registers
// six handlers on it, loads it with a request and shows it; the service answers with events.
// Events reach the handlers on the main loop only: a service posts them (from any thread) and
// Deliver(), run once a frame by PumpServices, hands them over in the order they were posted.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine::platform {

struct AdReward {
    double amount = 0;
    std::string type;
};

struct AdEventArgs {
    std::string message;  // why a load or a show failed
    AdReward reward;      // with the reward-earned event
};

struct AdRequest {};  // no options

class RewardedAd;
using AdHandler = std::function<void(RewardedAd* sender, const AdEventArgs& args)>;

enum class AdEvent { Loaded, FailedToLoad, Opening, FailedToShow, UserEarnedReward, Closed };

class RewardedAd {
public:
    enum class State { Created, Loading, Loaded, FailedToLoad, Showing, Closed };

    explicit RewardedAd(std::string unitId) : unitId_(std::move(unitId)) {}

    AdHandler OnAdLoaded;
    AdHandler OnAdFailedToLoad;
    AdHandler OnAdOpening;
    AdHandler OnAdFailedToShow;
    AdHandler OnUserEarnedReward;
    AdHandler OnAdClosed;

    const std::string& unitId() const { return unitId_; }
    State state() const { return state_; }
    bool IsLoaded() const { return state_ == State::Loaded; }

private:
    friend class AdService;
    std::string unitId_;
    State state_ = State::Created;
};

class AdService {
public:
    virtual ~AdService() = default;

    // The callback comes on the main loop once the service is ready.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) {
        return std::make_shared<RewardedAd>(unitId);
    }
    virtual void Load(const std::shared_ptr<RewardedAd>& ad, const AdRequest& request) = 0;
    virtual void Show(const std::shared_ptr<RewardedAd>& ad) = 0;

    // The local service's stand-in for the network: while offline, loads fail. A network
    // service has no such switch and ignores it.
    virtual void SetOffline(bool) {}
    virtual bool offline() const { return false; }

    // Main loop, once a frame: the service's own timers (unscaled seconds), then the events.
    virtual void Tick(float /*unscaledDt*/) {}
    void Deliver();

    // Any thread. An event of an advert nobody holds any more is dropped.
    void Post(const std::shared_ptr<RewardedAd>& ad, AdEvent event, AdEventArgs args = {});
    void Post(std::function<void()> callback);

protected:
    // For services that decide at once, on the main loop (before the event is delivered).
    static void SetState(RewardedAd& ad, RewardedAd::State s) { ad.state_ = s; }

private:
    struct Queued {
        std::weak_ptr<RewardedAd> ad;
        AdEvent event{};
        AdEventArgs args;
        std::function<void()> callback;  // set: a plain callback instead of an event
    };
    std::mutex mutex_;
    std::vector<Queued> queue_;
};

}  // namespace engine::platform
