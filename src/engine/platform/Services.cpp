#include "engine/platform/Services.h"

#include "engine/World.h"
#include "engine/platform/LocalGamesService.h"

namespace engine::platform {
namespace {

struct Running {
    bool started = false;
    ServiceOptions options;
    ServiceConfig config;
    std::unique_ptr<GamesService> games;
};

Running& running() {
    static Running r;
    return r;
}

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
    r.games = std::make_unique<LocalGamesService>(r.config, options.dataDir);
    r.started = true;
}

void StopServices() {
    Running& r = running();
    if (r.games && ActiveSocial() == r.games.get()) SetActiveSocial(nullptr);
    r.games.reset();
    r.config = {};
    r.options = {};
    r.started = false;
}

GamesService& Games() {
    EnsureStarted();
    return *running().games;
}

const ServiceConfig& Config() {
    EnsureStarted();
    return running().config;
}

LocalGamesService* LocalGames() {
    EnsureStarted();
    return dynamic_cast<LocalGamesService*>(running().games.get());
}

void SetGamesService(std::unique_ptr<GamesService> service) {
    EnsureStarted();
    Running& r = running();
    if (ActiveSocial() == r.games.get()) SetActiveSocial(nullptr);
    r.games = std::move(service);
}

void PumpServices(World&, float) {}

}  // namespace engine::platform
