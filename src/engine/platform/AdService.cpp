/*
 * Collects advert events and plain callbacks under a mutex and runs them, in posting order, when
 * Deliver is called. An event first updates the advert's state, where it has one to set, and then
 * calls the matching handler, so the handler sees the new state.
 */
#include "engine/platform/AdService.h"

namespace engine::platform {

void AdService::Post(const std::shared_ptr<RewardedAd>& ad, AdEvent event, AdEventArgs args) {
    std::lock_guard lock(mutex_);
    queue_.push_back({ad, event, std::move(args), nullptr});
}

void AdService::Post(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    queue_.push_back({{}, {}, {}, std::move(callback)});
}

void AdService::Deliver() {
    std::vector<Queued> batch;
    {
        // Held only for the swap: handlers run unlocked and can call Post themselves.
        std::lock_guard lock(mutex_);
        batch.swap(queue_);  // what a handler posts waits for the next frame
    }
    for (Queued& q : batch) {
        if (q.callback) {
            q.callback();
            continue;
        }
        const std::shared_ptr<RewardedAd> ad = q.ad.lock();
        // The queue does not keep an advert alive; events for one already released are dropped.
        if (!ad) continue;
        using S = RewardedAd::State;
        AdHandler* handler = nullptr;
        switch (q.event) {
            case AdEvent::Loaded: ad->state_ = S::Loaded; handler = &ad->OnAdLoaded; break;
            case AdEvent::FailedToLoad: ad->state_ = S::FailedToLoad; handler = &ad->OnAdFailedToLoad; break;
            case AdEvent::Opening: ad->state_ = S::Showing; handler = &ad->OnAdOpening; break;
            // This event and UserEarnedReward leave state_ as it was.
            case AdEvent::FailedToShow: handler = &ad->OnAdFailedToShow; break;
            case AdEvent::UserEarnedReward: handler = &ad->OnUserEarnedReward; break;
            case AdEvent::Closed: ad->state_ = S::Closed; handler = &ad->OnAdClosed; break;
        }
        // A copy: the handler may replace the advert's handlers while it runs.
        if (handler && *handler) {
            const AdHandler call = *handler;
            call(ad.get(), q.args);
        }
    }
}

}  // namespace engine::platform
