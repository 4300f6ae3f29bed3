#pragma once
// The games service of a score server (schildwacht-scores). It signs in by registering once
// under a generated name ("Guard-" and four digits) and keeps the player's token in
// DATA_DIR/online-player.json, readable by its owner only. A score goes to the local board as
// always; when the run that set it is in DATA_DIR/replays (replays/level<N>-<ms>.json), that
// run document goes to the server as the score's proof, which lists the time once its replay
// reaches the exit at that time. Runs wait in DATA_DIR/online-runs.json until the server has
// taken them, so a score made offline is sent later. Achievements stay with the local service.
//
// Requests go to the transport, which answers later (natively from a thread of its own, in the
// browser between two frames); the answers are handed to the game in Pump, on the main loop,
// so no frame waits for the network.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Ref.h"
#include "engine/platform/GamesService.h"
#include "engine/platform/HttpTransport.h"
#include "engine/platform/LocalGamesService.h"
#include "engine/platform/ServiceConfig.h"

namespace engine {
class GameObject;
}

namespace engine::platform {

class OnlineGamesService : public GamesService {
public:
    // dataDir must not be empty (the token and the queue live there). wantedName: the name to
    // register under or rename to (--player-name); empty: a generated one.
    OnlineGamesService(ServiceConfig config, std::filesystem::path dataDir, std::unique_ptr<HttpTransport> transport,
                       std::string wantedName = "");
    ~OnlineGamesService() override;

    void SetDebugLogging(bool on) override { local_.SetDebugLogging(on); }
    void Authenticate(SignInInteractivity interactivity, std::function<void(SignInStatus)> callback) override;
    void ReportProgress(const std::string& achievementId, double progress) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId, std::function<void(bool)> callback) override;
    void ShowLeaderboardUI(const std::string& leaderboardId, LeaderboardTimeSpan span) override;
    void Pump(float unscaledDt) override;

    // Renames the player on the server (the name rules are the server's).
    void Rename(const std::string& name);

    // A listed run's document, fetched when an entry of the screen is chosen: the app plays it.
    std::function<void(const std::string& document)> onWatch;
    // The leaderboard of the screen opened last.
    const std::string& boardId() const { return boardId_; }

    struct Entry {
        int rank = 0;
        std::string player;
        std::int64_t timeMs = 0;
        int difficulty = 0;
        long long runId = 0;
    };

    // What it holds now.
    bool signedIn() const { return !token_.empty(); }
    const std::string& playerName() const { return name_; }
    std::size_t queuedRuns() const { return queue_.size(); }
    // No request in flight and no answer waiting for Pump.
    bool idle() const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::optional<int> ownRank() const { return ownRank_; }
    LocalGamesService& local() { return local_; }
    GameObject* screen() const;
    void CloseLeaderboard();
    // Seconds between attempts while the server is away.
    double retrySeconds = 15;

    static std::filesystem::path PlayerFile(const std::filesystem::path& dataDir);
    static std::filesystem::path QueueFile(const std::filesystem::path& dataDir);

private:
    using Answer = std::function<void(const HttpResponse&)>;
    // Sends through the transport; ANSWER runs in Pump.
    void Request(HttpRequest request, Answer answer);

    void LoadPlayer();
    void SavePlayer();
    void LoadQueue();
    void SaveQueue();
    void Register(int attempt);
    void FinishSignIn(SignInStatus status);
    // The first queued run goes to the server, unless one is on its way.
    void SendNext();
    void Enqueue(nlohmann::json document);
    std::optional<nlohmann::json> ProofOf(int level, std::int64_t timeMs) const;
    void LoadBoard(int level);
    void ShowBoard();
    void Watch(int entry);
    void TypeName();

    ServiceConfig config_;
    std::filesystem::path dataDir_;
    LocalGamesService local_;
    std::string wantedName_;

    // The player, on the main thread only.
    std::string token_, name_;
    long long playerId_ = 0;
    bool registering_ = false;
    std::vector<std::function<void(SignInStatus)>> waiting_;

    // Runs the server has not taken yet, and those it has (so a run is sent once).
    std::vector<nlohmann::json> queue_;
    nlohmann::json sent_ = nlohmann::json::array();
    bool sending_ = false;
    double retryIn_ = 0;
    bool persistQueue_ = true;

    // The open screen.
    Ref<GameObject> screen_;
    std::string boardId_;
    int boardLevel_ = 0;
    std::vector<Entry> entries_;
    std::optional<int> ownRank_;
    bool boardOnline_ = false;
    bool typing_ = false;
    std::string typed_;
    std::string screenNote_;

    mutable std::mutex mutex_;
    std::deque<std::pair<HttpResponse, Answer>> answers_;
    int inFlight_ = 0;
    // Last, so it goes first: no answer arrives while the members above are being destroyed.
    std::unique_ptr<HttpTransport> transport_;
};

}  // namespace engine::platform
