// Sign-in, achievements and leaderboard scores as the game hands them to the games service.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/LocalGamesService.h"
#include "engine/platform/Services.h"
#include "game/services/AchievementsManager.h"
#include "game/services/GoogleManager_.h"
#include "game/services/LeaderboardsManager.h"
#include "game/services/LeaderboardsOpener.h"
#include "support/GameFixture.h"

namespace {

using engine::PlayerPrefs;
namespace platform = engine::platform;

// Writes down every call the game makes.
class RecordingGames : public platform::GamesService {
public:
    // One line of text per call, in call order; the first words name the kind of call, which is
    // what the tests filter by.
    std::vector<std::string> calls;
    void SetDebugLogging(bool on) override { calls.push_back(on ? "debug on" : "debug off"); }
    // The only override that also runs the base version, so activating the recorder keeps its real
    // effect.
    void Activate() override {
        calls.push_back("activate");
        GamesService::Activate();
    }
    // Answers before returning, with whatever status holds at that moment; a test that wants a
    // failed sign-in changes status first.
    void Authenticate(platform::SignInInteractivity, std::function<void(platform::SignInStatus)> cb) override {
        calls.push_back("sign in");
        if (cb) cb(status);
    }
    void ReportProgress(const std::string& id, double progress) override {
        // The cast drops the fraction, so a progress of 100.0 is written as "100".
        calls.push_back("progress " + id + " " + std::to_string(static_cast<int>(progress)));
    }
    void ReportScore(std::int64_t score, const std::string& id, std::function<void(bool)> cb) override {
        calls.push_back("score " + std::to_string(score) + " " + id);
        if (cb) cb(true);
    }
    void ShowLeaderboardUI(const std::string& id, platform::LeaderboardTimeSpan) override {
        calls.push_back("show " + id);
    }
    platform::SignInStatus status = platform::SignInStatus::Success;
};

class GamesServices : public testing_support::GameFixture {
protected:
    // The scene with its run-wide managers; the recorder takes the calls from the first frame on.
    void Start(int buildIndex = -1) {
        // Tests that depend on the level pass its build index, such as 5 for the boss level.
        Load("Services.json", buildIndex);
        auto owned = std::make_unique<RecordingGames>();
        // The platform takes over ownership below, so games is a plain pointer that is valid only
        // while this recorder is the installed service.
        games = owned.get();
        platform::SetGamesService(std::move(owned));
        games->Activate();
        // Drops the "activate" line just written, so the log holds only what the game does from
        // its first frame.
        games->calls.clear();
        Frames(1);
    }
    // Returns the recorded lines that begin with prefix, in call order; a match further inside a
    // line does not count. "score" finds "score 750 schildwacht.leaderboard.level1", and a full
    // achievement id narrows the result to that achievement.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : games->calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    game::LeaderboardsManager* Boards() { return world->FindFirst<game::LeaderboardsManager>(); }

    RecordingGames* games = nullptr;
};

TEST_F(GamesServices, StartSignsInOnceAndLogsTheConnection) {
    Start();
    EXPECT_EQ(Calls("sign in").size(), 1u);
    ASSERT_NE(game::GoogleManager_::Instance.get(), nullptr);
    EXPECT_TRUE(game::GoogleManager_::Instance->isConnetedToGooglePlayServices);
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "Now connected to goolge play"), 1);
}

TEST_F(GamesServices, AFailedSignInOnlyClearsTheFlag) {
    Start();
    // Start has already signed in with success, so the flag was set and this second attempt has
    // something to clear.
    games->status = platform::SignInStatus::Canceled;
    // The start's own connection message is in the list and would hide whether the failed attempt
    // logged one.
    infos.clear();
    game::GoogleManager_::Instance->SignInToGooglePlayServices();
    EXPECT_FALSE(game::GoogleManager_::Instance->isConnetedToGooglePlayServices);
    EXPECT_TRUE(infos.empty());
}

TEST_F(GamesServices, TheLocalServiceIsTheActiveSocialServiceAfterStart) {
    // Load instead of Start: no recorder is installed, so the local service stays in place.
    Load("Services.json");
    Frames(1);
    // Compares addresses, so the active social service has to be the same object as the games
    // service.
    EXPECT_EQ(platform::ActiveSocial(), &platform::Games());
    ASSERT_NE(platform::LocalGames(), nullptr);
    EXPECT_TRUE(platform::LocalGames()->debugLogging());
    EXPECT_TRUE(platform::LocalGames()->signedIn());
}

TEST_F(GamesServices, OnlyFinishedLevelsAreReportedAndEveryCallReportsThemAgain) {
    Load("Services.json");
    PlayerPrefs::SetInt("isDone2", 1);
    // A stored 0 has to count as unfinished, just like the keys of the other levels, which are not
    // set here.
    PlayerPrefs::SetInt("isDone4", 0);
    auto owned = std::make_unique<RecordingGames>();
    games = owned.get();
    // The recorder and the stored levels have to be in place before the first frame, because the
    // report made there is part of the test.
    platform::SetGamesService(std::move(owned));
    Frames(1);  // the manager's first activation reports once
    const std::vector<std::string> once = {"progress schildwacht.achievement.level2 100"};
    EXPECT_EQ(Calls("progress"), once);
    game::AchievementsManager::Instance->SetAchievements();
    // Nothing remembers what was already reported, so the second call adds the same line again.
    EXPECT_EQ(Calls("progress").size(), 2u);
}

TEST_F(GamesServices, BossAchievementOnlyOnNightmareWhileStillValid) {
    // One row per run: the stored difficulty, whether it was changed in the boss level, and
    // whether a report is expected.
    struct Case {
        int difficulty;
        bool changedInBossLevel;
        bool reported;
    };
    for (const Case& c : {Case{3, false, true}, Case{2, false, false}, Case{1, false, false}, Case{0, false, false},
                          Case{3, true, false}}) {
        Start(5);
        // Stored after the first frame, so the value has to be read when the achievement is
        // reported and not when the keeper starts.
        PlayerPrefs::SetInt("Difficulty", c.difficulty);
        game::AchievementsManager* a = game::AchievementsManager::Instance.get();
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->AchievementIsValid);
        if (c.changedInBossLevel) a->MakeAchievementUnvalid();
        a->SetGrubreaperAchievement();
        EXPECT_EQ(Calls("progress schildwacht.achievement.grubreaper").size(), c.reported ? 1u : 0u)
            << "difficulty " << c.difficulty << (c.changedInBossLevel ? " after a change" : "");
        // Ends the case so that the next Start begins with a new world and a keeper that is valid
        // again. The test framework calls TearDown once more after the body, so it has to bear a
        // second call.
        TearDown();
    }
}

// 0.0625 s is 62.5 ms and goes down to 62, while 0.1875 s is 187.5 ms and goes up to 188. Rounding
// halves always up would give 63 for the first and fail.
TEST_F(GamesServices, BestTimesArePostedInRoundedMilliseconds) {
    Start();
    // Exact halves in binary floats go to the even neighbour.
    const std::vector<std::pair<float, std::int64_t>> cases = {
        {0.75f, 750}, {0.0625f, 62}, {0.1875f, 188}, {0.3125f, 312}, {0.4375f, 438}, {42.5f, 42500}};
    for (const auto& [seconds, ms] : cases) {
        PlayerPrefs::SetFloat("Highscore1", seconds);
        // The whole list of score lines is compared below, so the previous case's line must be
        // gone.
        games->calls.clear();
        Boards()->PostAllScores();
        EXPECT_EQ(Calls("score"), std::vector<std::string>{"score " + std::to_string(ms) + " schildwacht.leaderboard.level1"})
            << seconds;
    }
}

TEST_F(GamesServices, NoTimeIsNeverPostedAndAShortListPostsOnlyItsLevels) {
    Start();
    // Times of 10 to 50 seconds make each score name its level: 30000 ms can only come from level
    // 3.
    for (int level = 1; level <= 5; ++level) PlayerPrefs::SetFloat("Highscore" + std::to_string(level), 10.0f * level);
    // A stored time of zero means no time, so level 2 drops out while the levels after it are
    // still posted to their own boards.
    PlayerPrefs::SetFloat("Highscore2", 0.0f);
    Boards()->PostAllScores();
    EXPECT_EQ(Calls("score"), (std::vector<std::string>{"score 10000 schildwacht.leaderboard.level1",
                                                         "score 30000 schildwacht.leaderboard.level3",
                                                         "score 40000 schildwacht.leaderboard.level4",
                                                         "score 50000 schildwacht.leaderboard.level5"}));
    games->calls.clear();
    // The position in the list decides the level: "a" is level 1 and "c" is level 3. "b" is
    // skipped for its zero time, and levels 4 and 5 have times but no board.
    Boards()->leaderboardIds = {"a", "b", "c"};
    Boards()->PostAllScores();
    EXPECT_EQ(Calls("score"), (std::vector<std::string>{"score 10000 a", "score 30000 c"}));
}

TEST_F(GamesServices, EachLeaderboardButtonOpensItsLevelsBoard) {
    Start();
    // The recorder answers each sign-in at once, so no frames have to run between the button
    // calls.
    auto* opener = world->FindFirst<game::LeaderboardsOpener>();
    opener->OpenFirstLeaderboard();
    opener->OpenThirdLeaderboard();
    opener->OpenFifthLeaderboard();
    EXPECT_EQ(Calls("show"), (std::vector<std::string>{"show schildwacht.leaderboard.level1",
                                                        "show schildwacht.leaderboard.level3",
                                                        "show schildwacht.leaderboard.level5"}));
    EXPECT_EQ(Calls("sign in").size(), 4u);  // the start's and one per button
}

TEST_F(GamesServices, WithoutTheActiveSocialServiceNoBoardIsShown) {
    Start();
    // Only the active social service is taken away; the recorder stays installed and would still
    // write down a "show" call.
    platform::SetActiveSocial(nullptr);
    world->FindFirst<game::LeaderboardsOpener>()->OpenSecondLeaderboard();
    EXPECT_TRUE(Calls("show").empty());
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(GamesServices, CopiesInALaterSceneRemoveThemselves) {
    Start();
    // Remembered by address, to tell the surviving first objects from equal copies out of the
    // second load.
    game::GoogleManager_* first = game::GoogleManager_::Instance.get();
    game::AchievementsManager* firstKeeper = game::AchievementsManager::Instance.get();
    // Loads the same scene file again under build index 1, which brings a second set of managers
    // while the first is still alive; the frame after it lets the copies leave.
    world->LoadSceneFileNow(std::string(SCHILDWACHT_SOURCE_DIR) + "/tests/game/fixtures/Services.json", 1);
    Frames(1);
    EXPECT_EQ(game::GoogleManager_::Instance.get(), first);
    EXPECT_EQ(game::AchievementsManager::Instance.get(), firstKeeper);
    EXPECT_EQ(world->FindAll<game::GoogleManager_>().size(), 1u);
    EXPECT_EQ(world->FindAll<game::AchievementsManager>().size(), 1u);
    EXPECT_EQ(Calls("sign in").size(), 1u) << "the copy signs in no second time";
}

// The settings panel of the boss level: any change, even back to nightmare, costs the boss
// achievement for the rest of the run; elsewhere it never does.
TEST_F(GamesServices, ADifficultyChangeInTheBossLevelCostsTheBossAchievement) {
    for (const int scene : {5, 3}) {
        Load("ServicesSettings.json", scene);
        // The same setup as in Start, done by hand because this test needs another scene file.
        auto owned = std::make_unique<RecordingGames>();
        games = owned.get();
        platform::SetGamesService(std::move(owned));
        Frames(1);
        // Found by type name and called by method name, so the test needs no header for the
        // settings class.
        auto* settings = world->FindFirstByTypeName("SettingsManager");
        ASSERT_NE(settings, nullptr);
        engine::CallMethod(*settings, "ChangeDifficultySettingsUp", {});  // 2 -> 3, nightmare
        // Without nightmare stored, the missing report in scene 5 would prove nothing, since a
        // lower difficulty blocks it as well.
        ASSERT_EQ(PlayerPrefs::GetInt("Difficulty"), 3);
        game::AchievementsManager::Instance->SetGrubreaperAchievement();
        // The same steps run in both scenes, so only the scene index can explain the different
        // result: no report in 5, one in 3.
        EXPECT_EQ(Calls("progress schildwacht.achievement.grubreaper").size(), scene == 5 ? 0u : 1u) << scene;
        TearDown();
    }
}

// The local service end to end: a best time posted reaches its board and the file-less store.
TEST_F(GamesServices, TheLocalServiceKeepsThePostedTime) {
    Load("Services.json");
    Frames(1);
    // 61.25 s is exact in a float, so the board must hold 61250 ms with no rounding involved.
    PlayerPrefs::SetFloat("Highscore3", 61.25f);
    Boards()->PostAllScores();
    EXPECT_EQ(platform::LocalGames()->BestScore("schildwacht.leaderboard.level3"), 61250);
    world->FindFirst<game::LeaderboardsOpener>()->OpenThirdLeaderboard();
    ASSERT_NE(platform::LocalGames()->screen(), nullptr);
    // The service's screen must also exist as objects in the world, down to its close button.
    EXPECT_NE(world->FindPath("LeaderboardScreen/Panel/Close"), nullptr);
}

}  // namespace
