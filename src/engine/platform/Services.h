#pragma once
// The platform services the game reaches by role: the online games service and the rewarded
// advert service. StartServices is the one place that picks their implementations: the local
// ones, which need no network, or the score server's games service when the configuration
// names a server (a phone build puts its network services here). Every
// event of a service reaches the game on the main loop: PumpServices runs once a frame, right
// after input, and delivers what a service queued (from any thread) since the last frame.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/platform/AdService.h"
#include "engine/platform/GamesService.h"
#include "engine/platform/ServiceConfig.h"

namespace engine {
class World;
}

namespace engine::platform {

class LocalGamesService;
class OnlineGamesService;
class LocalAdService;

struct ServiceOptions {
    std::filesystem::path assetRoot;  // holds config/services.json
    std::filesystem::path dataDir;    // empty: the services keep everything in memory
    bool offline = false;             // adverts fail to load (also the config's "offline")
    // The game's window: a score server named in the configuration stands behind Games()
    // (it needs dataDir for the player's token). Headless runs and tests stay local.
    bool online = false;
    std::string playerName;  // --player-name: the name to sign in under or rename to
};

// Replaces the running services with new ones for these options.
void StartServices(const ServiceOptions& options);
// Drops the services; the next use starts in-memory local ones on the current world's assets.
void StopServices();
// A watched run's services: the running ones wait, with their requests, queues and files, while
// in-memory local ones on the same assets take their place; TakeServicesBack ends that. A
// second SetServicesAside before it does nothing.
void SetServicesAside();
void TakeServicesBack();

GamesService& Games();
AdService& Ads();
const ServiceConfig& Config();
// The local games service when it is the one running (tests, the leaderboard screen); else null.
LocalGamesService* LocalGames();
// The score server's games service when it is the one running; else null.
OnlineGamesService* OnlineGames();
LocalAdService* LocalAds();

// Puts another games service in place (tests, other platforms).
void SetGamesService(std::unique_ptr<GamesService> service);
void SetAdService(std::unique_ptr<AdService> service);

// Once a frame on the main loop (called by World::Frame).
void PumpServices(World& world, float unscaledDt);

}  // namespace engine::platform
