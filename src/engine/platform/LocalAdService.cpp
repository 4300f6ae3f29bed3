#include "engine/platform/LocalAdService.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/ServiceScreen.h"

namespace engine::platform {
namespace {

// The arguments of a failed load or show: its reason, and no reward.
AdEventArgs Failure(std::string message) {
    AdEventArgs args;
    args.message = std::move(message);
    return args;
}

}  // namespace

LocalAdService::~LocalAdService() {
    // The overlay can outlive this service, and its onClose captures this, so it has to be
    // unhooked.
    if (GameObject* o = overlay_.get())
        if (auto* screen = o->GetComponent<ServiceScreen>()) screen->onClose = nullptr;
}

void LocalAdService::Initialize(std::function<void()> onComplete) {
    if (onComplete) Post(std::move(onComplete));
}

void LocalAdService::Load(const std::shared_ptr<RewardedAd>& ad, const AdRequest&) {
    if (!ad) return;
    SetState(*ad, RewardedAd::State::Loading);
    loads_.push_back({ad, config_.loadSeconds});
}

void LocalAdService::Show(const std::shared_ptr<RewardedAd>& ad) {
    if (!ad) return;
    if (!ad->IsLoaded()) {
        Post(ad, AdEvent::FailedToShow, Failure("the advert has not loaded"));
        return;
    }
    if (showing()) {
        Post(ad, AdEvent::FailedToShow, Failure("another advert is showing"));
        return;
    }
    ServiceScreen* screen = OpenServiceScreen("AdvertOverlay");
    if (!screen) {
        Post(ad, AdEvent::FailedToShow, Failure("the advert overlay cannot be shown"));
        return;
    }
    screen->onClose = [this] { Skip(); };
    overlay_ = &screen->gameObject();
    // Showing from now on: a second show before the opening event arrives is refused.
    SetState(*ad, RewardedAd::State::Showing);
    showing_ = ad;
    shownFor_ = 0;
    UpdateOverlay();
    Post(ad, AdEvent::Opening);
}

void LocalAdService::Tick(float unscaledDt) {
    for (size_t i = 0; i < loads_.size();) {
        PendingLoad& l = loads_[i];
        l.remaining -= unscaledDt;
        const std::shared_ptr<RewardedAd> ad = l.ad.lock();
        if (!ad) {
            loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (l.remaining > 1e-9) {
            ++i;
            continue;
        }
        // The network is asked at the end of the load: switching it on meanwhile still helps.
        if (offline_) Post(ad, AdEvent::FailedToLoad, Failure("no network connection"));
        else Post(ad, AdEvent::Loaded);
        loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    if (!showing()) return;
    if (!overlay_) {  // gone with a scene load: the advert counts as dismissed
        EndShow(false);
        return;
    }
    shownFor_ += unscaledDt;
    if (shownFor_ + 1e-9 >= config_.showSeconds) EndShow(true);
    else UpdateOverlay();
}

void LocalAdService::UpdateOverlay() {
    GameObject* o = overlay_.get();
    if (!o) return;
    auto* screen = o->GetComponent<ServiceScreen>();
    // Rounds up, so with 5 seconds to show and 1.2 gone it reads 4, and 1 stays up until the time
    // is over.
    const int left = static_cast<int>(std::ceil(config_.showSeconds - shownFor_ - 1e-9));
    screen->SetText("Countdown", "Reward in " + std::to_string(left < 0 ? 0 : left));
    screen->SetActive("Skip", shownFor_ + 1e-9 >= config_.skipAfterSeconds);
}

void LocalAdService::Skip() {
    if (!showing()) return;
    EndShow(false);
}

void LocalAdService::EndShow(bool rewarded) {
    const std::shared_ptr<RewardedAd> ad = showing_.lock();
    // Cleared before the events are posted, so showing() is false by the time the handlers run and
    // a new show is not refused as a second one.
    showing_.reset();
    if (GameObject* o = overlay_.get()) {
        if (auto* screen = o->GetComponent<ServiceScreen>()) screen->onClose = nullptr;
        if (!o->pendingDestroy()) o->world().Destroy(o);
    }
    overlay_ = nullptr;
    if (!ad) return;
    // The reward goes first, as events are delivered in posting order and Closed ends the show.
    if (rewarded) Post(ad, AdEvent::UserEarnedReward, {"", {config_.rewardAmount, config_.rewardType}});
    Post(ad, AdEvent::Closed);
}

GameObject* LocalAdService::overlay() const { return overlay_.get(); }

}  // namespace engine::platform
