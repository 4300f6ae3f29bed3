#include "engine/platform/LocalGamesService.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/platform/Services.h"
#include "engine/ui/Text.h"
#include "support/StoredFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::platform::LocalGamesService;

class LocalGames : public testing_support::StoredFileTest {};

TEST_F(LocalGames, KeepsTheLowestScoreAndAchievementsAcrossRuns) {
    {
        // The inner scope ends this service before the next one opens the same directory.
        LocalGamesService games({}, dir_);
        games.ReportScore(9000, "board1", nullptr);
        games.ReportScore(7500, "board1", nullptr);
        games.ReportScore(8000, "board1", nullptr);  // slower: not a new best
        games.ReportProgress("ach1", 100.0);
    }
    LocalGamesService again({}, dir_);
    EXPECT_EQ(again.BestScore("board1"), 7500);
    EXPECT_EQ(again.AchievementProgress("ach1"), 100.0);
    // A board without a score gives an empty optional; a 0 would read as an unbeatable time, since
    // lower is better.
    EXPECT_FALSE(again.BestScore("board2").has_value());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(LocalGames, WithoutADataDirectoryNothingIsWritten) {
    LocalGamesService games({}, {});
    games.ReportScore(1, "board1", nullptr);
    EXPECT_EQ(games.BestScore("board1"), 1);
    EXPECT_TRUE(games.FilePath().empty());
    EXPECT_TRUE(Listing().empty());
}

TEST_F(LocalGames, ADamagedFileIsMovedAsideWithOneErrorLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* mentions;
    };
    const Case cases[] = {
        {"cut short", "{\"version\":1,\"leaderboards\":{\"b\":", "damaged"},
        {"nested past the cap", std::string(100000, '[') + std::string(100000, ']'), "nesting deeper"},
        {"a number out of range", "{\"version\":1,\"achievements\":{},\"leaderboards\":{\"b\":1e400}}", "1e400"},
    };
    for (const Case& c : cases) {
        Fresh("games.json", c.text);
        LocalGamesService games({}, dir_);
        ExpectOneLineAndKept("games.json", c.text, c.mentions, c.what);
        games.ReportScore(42, "b", nullptr);
        LocalGamesService again({}, dir_);
        EXPECT_EQ(again.BestScore("b"), 42) << c.what;
    }
}

TEST_F(LocalGames, SignsInAtOnce) {
    LocalGamesService games({}, {});
    bool answered = false;
    // The callback sets a local that is checked right after the call, so it must run before
    // Authenticate returns.
    games.Authenticate(engine::platform::SignInInteractivity::CanPromptAlways,
                       [&](engine::platform::SignInStatus s) { answered = s == engine::platform::SignInStatus::Success; });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(games.signedIn());
}

TEST(LocalGamesFormat, MillisecondsAsMinutesSecondsAndThousandths) {
    // 65250 ms is 1 minute, 5 seconds and 250 thousandths. Minutes are not carried into hours, so
    // 3600000 gives 60:00.000.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0:00.000"}, {750, "0:00.750"}, {65250, "1:05.250"}, {599999, "9:59.999"}, {3600000, "60:00.000"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(LocalGamesService::FormatTime(ms), text) << ms;
}

// A child keeps posting ever better scores and is killed at a random moment; every time, the
// file that is left reads back without damage and holds one of the posted scores.
TEST_F(LocalGames, TheFileSurvivesAKillBetweenWrites) {
    std::int64_t lastSeen = 1'000'000;
    for (int round = 0; round < 12; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            LocalGamesService games({}, dir_);
            std::int64_t score = games.BestScore("board").value_or(1'000'000);
            for (int i = 0;; ++i) {
                games.ReportScore(--score, "board", nullptr);
                games.ReportProgress("ach" + std::to_string(i % 7), 100.0);
                if (i == 0) (void)!::write(ready[1], "x", 1);
            }
        }
        ::close(ready[1]);
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(500 + round * 700));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        LocalGamesService games({}, dir_);
        ASSERT_TRUE(errors_.empty()) << errors_.front();
        const auto best = games.BestScore("board");
        ASSERT_TRUE(best.has_value());
        EXPECT_LT(*best, lastSeen);  // at least the first write of the round is kept
        lastSeen = *best;
    }
    // Each killed child left its temporary file; the next start cleared them.
    for (const auto& e : fs::directory_iterator(dir_)) {
        EXPECT_EQ(e.path().filename().string().find(".damaged"), std::string::npos) << e.path();
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
}

// The screen the local service shows: the board's title and the best time.
TEST_F(LocalGames, TheLeaderboardScreenShowsTitleAndBestTime) {
    engine::World world(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
    engine::platform::ServiceConfig config;
    config.games.leaderboards = {{"b1", "Level 1"}};
    LocalGamesService games(config, {});
    games.ReportScore(65250, "b1", nullptr);
    games.ShowLeaderboardUI("b1", engine::platform::LeaderboardTimeSpan::AllTime);
    engine::GameObject* screen = games.screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Find("Panel/Title")->GetComponent<engine::ui::Text>()->text, "Level 1");
    // Only the formatted time is searched for, so the screen may put other words around it.
    EXPECT_NE(screen->Find("Panel/Time")->GetComponent<engine::ui::Text>()->text.find("1:05.250"), std::string::npos);
    EXPECT_TRUE(errors_.empty());
}

}  // namespace
