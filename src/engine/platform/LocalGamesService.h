#pragma once
// The games service that needs no network: it signs in at once, keeps every achievement's
// progress and the lowest score per leaderboard in DATA_DIR/games.json (written crash-safe:
// temporary file, flush, rename; a damaged file is moved aside with one error line, keeping
// the entries that read well; top-level keys it does not know are written back), or in
// memory only when there is no data directory, and shows a leaderboard screen in the game
// (the template "LeaderboardScreen": the board's title, the best time as m:ss.mmm, a close
// control).
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Ref.h"
#include "engine/platform/GamesService.h"
#include "engine/platform/ServiceConfig.h"

namespace engine {
class GameObject;
}

namespace engine::platform {

class LocalGamesService : public GamesService {
public:
    // dataDir empty: nothing is written.
    LocalGamesService(ServiceConfig config, std::filesystem::path dataDir);

    void SetDebugLogging(bool on) override { debug_ = on; }
    void Authenticate(SignInInteractivity interactivity, std::function<void(SignInStatus)> callback) override;
    void ReportProgress(const std::string& achievementId, double progress) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> callback) override;
    void ShowLeaderboardUI(const std::string& leaderboardId, LeaderboardTimeSpan span) override;

    // What it keeps.
    std::optional<double> AchievementProgress(const std::string& id) const;
    std::optional<std::int64_t> BestScore(const std::string& leaderboardId) const;
    bool signedIn() const { return signedIn_; }
    bool debugLogging() const { return debug_; }
    // The open leaderboard screen, or null.
    GameObject* screen() const;
    void CloseLeaderboard();

    std::filesystem::path FilePath() const { return file_; }

    // Milliseconds as m:ss.mmm ("1:05.250"); minutes grow past 59.
    static std::string FormatTime(std::int64_t milliseconds);

private:
    void Load();
    void Save();

    ServiceConfig config_;
    std::filesystem::path file_;  // empty: in memory
    bool persist_ = false;
    bool debug_ = false;
    bool signedIn_ = false;
    std::map<std::string, double> achievements_;
    std::map<std::string, std::int64_t> scores_;
    nlohmann::json others_ = nlohmann::json::object();  // top-level keys of a newer build, written back as read
    Ref<GameObject> screen_;
};

}  // namespace engine::platform
