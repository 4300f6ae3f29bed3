#pragma once
// The advert service that needs no network. A load "succeeds" after loadSeconds (or fails,
// while offline); a show puts the full-screen overlay "AdvertOverlay" over the game with a
// countdown, and a skip control from skipAfterSeconds on. At the end of the countdown it
// reports the reward (amount and type from the configuration), closes the overlay and reports
// closed; the skip control closes it early and reports closed only. Every delay counts
// unscaled frame time, so a paused game still sees its advert and headless runs repeat exactly.
#include <memory>
#include <vector>

#include "engine/Ref.h"
#include "engine/platform/AdService.h"
#include "engine/platform/ServiceConfig.h"

namespace engine {
class GameObject;
}

namespace engine::platform {

class LocalAdService : public AdService {
public:
    explicit LocalAdService(AdvertConfig config) : config_(std::move(config)), offline_(config_.offline) {}
    // An overlay still up no longer calls back into this service.
    ~LocalAdService() override;

    void Initialize(std::function<void()> onComplete) override;
    void Load(const std::shared_ptr<RewardedAd>& ad, const AdRequest& request) override;
    void Show(const std::shared_ptr<RewardedAd>& ad) override;
    void SetOffline(bool on) override { offline_ = on; }
    bool offline() const override { return offline_; }
    void Tick(float unscaledDt) override;

    // The overlay while an advert shows; null otherwise.
    GameObject* overlay() const;
    bool showing() const { return static_cast<bool>(showing_.lock()); }
    // The skip control (the overlay's close) as the player uses it.
    void Skip();

    const AdvertConfig& config() const { return config_; }

private:
    struct PendingLoad {
        std::weak_ptr<RewardedAd> ad;
        double remaining = 0;
    };
    void UpdateOverlay();
    void EndShow(bool rewarded);

    AdvertConfig config_;
    bool offline_ = false;
    std::vector<PendingLoad> loads_;
    std::weak_ptr<RewardedAd> showing_;
    double shownFor_ = 0;
    Ref<GameObject> overlay_;
};

}  // namespace engine::platform
