#include "engine/platform/Services.h"

#include <optional>

#include "engine/World.h"
#include "engine/platform/LocalAdService.h"
#include "engine/platform/LocalGamesService.h"
#include "engine/platform/Log.h"
#include "engine/platform/OnlineGamesService.h"

namespace engine::platform {
namespace {

struct Running {
    bool started = false;
    ServiceOptions options;
    ServiceConfig config;
    std::unique_ptr<GamesService> games;
    std::unique_ptr<AdService> ads;
    bool activeSocial = false;  // set aside while it was the active social service
};

Running& running() {
    static Running r;
    return r;
}

std::optional<Running>& setAside() {
    static std::optional<Running> r;
    return r;
}

// Without a current world assetRoot stays empty, and StartServices then keeps the default config
// instead of reading a file.
void EnsureStarted() {
    if (running().started) return;
    ServiceOptions o;
    if (World* w = World::CurrentOrNull()) o.assetRoot = w->assetRoot();
    StartServices(o);
}

}  // namespace

void StartServices(const ServiceOptions& options) {
    StopServices();
    Running& r = running();
    r.options = options;
    if (!options.assetRoot.empty()) r.config = LoadServiceConfig(ServiceConfigPath(options.assetRoot));
    if (options.offline) r.config.adverts.offline = true;
    if (options.online && !r.config.online.server.empty() && !options.dataDir.empty()) {
        std::string error;
        if (auto transport = MakeHttpTransport(r.config.online.server, &error))
            r.games = std::make_unique<OnlineGamesService>(r.config, options.dataDir, std::move(transport),
                                                           options.playerName);
        else
            log::Error("Score server " + r.config.online.server + " not used (" + error + "); the leaderboards stay local");
    }
    if (!r.games) r.games = std::make_unique<LocalGamesService>(r.config, options.dataDir);
    r.ads = std::make_unique<LocalAdService>(r.config.adverts);
    r.started = true;
}

void StopServices() {
    Running& r = running();
    // Compared before the reset, while the pointer is still valid. A social object set by someone
    // else stays active.
    if (r.games && ActiveSocial() == r.games.get()) SetActiveSocial(nullptr);
    r.games.reset();
    r.ads.reset();
    r.config = {};
    r.options = {};
    r.started = false;
}

void SetServicesAside() {
    if (setAside()) return;
    Running& r = running();
    ServiceOptions inMemory;
    inMemory.assetRoot = r.options.assetRoot;
    inMemory.offline = r.options.offline;
    const bool active = r.games && ActiveSocial() == r.games.get();
    if (active) SetActiveSocial(nullptr);
    setAside() = std::move(r);
    setAside()->activeSocial = active;
    r = Running{};
    StartServices(inMemory);
}

void TakeServicesBack() {
    if (!setAside()) return;
    StopServices();
    running() = std::move(*setAside());
    setAside().reset();
    Running& r = running();
    if (r.activeSocial && r.games) SetActiveSocial(r.games.get());
    r.activeSocial = false;
}

GamesService& Games() {
    EnsureStarted();
    Running& r = running();
    if (!r.games) r.games = std::make_unique<LocalGamesService>(r.config, r.options.dataDir);
    return *r.games;
}

AdService& Ads() {
    EnsureStarted();
    Running& r = running();
    if (!r.ads) r.ads = std::make_unique<LocalAdService>(r.config.adverts);
    return *r.ads;
}

LocalAdService* LocalAds() { return dynamic_cast<LocalAdService*>(&Ads()); }

const ServiceConfig& Config() {
    EnsureStarted();
    return running().config;
}

LocalGamesService* LocalGames() { return dynamic_cast<LocalGamesService*>(&Games()); }
OnlineGamesService* OnlineGames() { return dynamic_cast<OnlineGamesService*>(&Games()); }

// A null service is accepted: the next Games call finds the slot empty and builds a local one.
void SetGamesService(std::unique_ptr<GamesService> service) {
    EnsureStarted();
    Running& r = running();
    if (ActiveSocial() == r.games.get()) SetActiveSocial(nullptr);
    r.games = std::move(service);
}

void SetAdService(std::unique_ptr<AdService> service) {
    EnsureStarted();
    running().ads = std::move(service);
}

void PumpServices(World&, float unscaledDt) {
    Running& r = running();
    if (r.games) r.games->Pump(unscaledDt);
    if (!r.ads) return;  // nothing was ever asked of it
    r.ads->Tick(unscaledDt);
    r.ads->Deliver();
}

}  // namespace engine::platform
