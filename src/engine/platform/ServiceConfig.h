#pragma once
// The services' account identifiers and the local services' settings, read from
// assets/config/services.json. Nothing of this is built into the code: a missing or damaged
// file leaves empty identifiers and the defaults below; a damaged one also logs one error line
// per fault.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace engine::platform {

struct AdvertConfig {
    std::string appId;
    std::string rewardedUnit;
    std::string interstitialUnit;
    bool offline = false;  // loads fail, as without a network (also --offline)
    // The local advert service.
    double loadSeconds = 1.0;       // from a load request to "loaded" (or "failed to load")
    double showSeconds = 5.0;       // the advert's length; the reward comes at its end
    double skipAfterSeconds = 2.0;  // when the skip control appears
    double rewardAmount = 1.0;
    std::string rewardType = "Revive";
};

struct LeaderboardConfig {
    std::string id;
    std::string title;  // what the leaderboard screen shows for it
};

struct GamesConfig {
    std::vector<std::string> levelAchievements;  // entry k-1: level k finished
    std::string bossAchievement;                 // the boss killed on nightmare
    std::vector<LeaderboardConfig> leaderboards;  // entry k-1: best time of level k
};

// The online games service: a score server's address ("http://127.0.0.1:8750"), or empty for
// the local service ("server": null).
struct OnlineConfig {
    std::string server;
};

struct ServiceConfig {
    AdvertConfig adverts;
    GamesConfig games;
    OnlineConfig online;
    std::map<std::string, std::string> links;  // "YT", "GP"

    // Entry i of the level achievements / leaderboards, or "" when there is none.
    std::string LevelAchievement(int level) const;
    std::string LeaderboardId(int level) const;
    std::string LeaderboardTitle(const std::string& id) const;
    // The level (1-based) whose leaderboard ID is, or 0.
    int LeaderboardLevel(const std::string& id) const;
    std::string Link(const std::string& name) const;
};

// Reads the file; faults are logged (file and field named) and leave the defaults.
ServiceConfig LoadServiceConfig(const std::filesystem::path& file);

// ASSET_ROOT/config/services.json.
std::filesystem::path ServiceConfigPath(const std::filesystem::path& assetRoot);

}  // namespace engine::platform
