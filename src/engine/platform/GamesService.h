#pragma once
// The online games service port: sign-in, achievements, leaderboard scores and the
// leaderboard screen. The game talks to it through engine::platform::Games(); which
// implementation stands behind it is chosen once at start-up (Services.h). Callbacks reach
// the game on the main loop only.
#include <cstdint>
#include <functional>
#include <string>

namespace engine::platform {

enum class SignInInteractivity { CanPromptAlways, CanPromptOnce, NoPrompt };
enum class SignInStatus { Success, Canceled, NotAuthenticated, NetworkError, InternalError };
enum class LeaderboardTimeSpan { AllTime, Weekly, Daily };

class GamesService {
public:
    virtual ~GamesService() = default;

    virtual void SetDebugLogging(bool on) = 0;
    // Makes this service the platform's active social service (ActiveSocial()).
    virtual void Activate();
    virtual void Authenticate(SignInInteractivity interactivity, std::function<void(SignInStatus)> callback) = 0;
    // Progress in percent; 100 unlocks.
    virtual void ReportProgress(const std::string& achievementId, double progress) = 0;
    // The callback receives whether the service took the score.
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> callback) = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId, LeaderboardTimeSpan span) = 0;
    // Once a frame on the main loop: a service that works in the background hands its
    // answers to the game here.
    virtual void Pump(float unscaledDt) {}
};

// The platform's active social service; null until a games service activates itself.
GamesService* ActiveSocial();
void SetActiveSocial(GamesService* service);

}  // namespace engine::platform
