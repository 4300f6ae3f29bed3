/*
 * Checks when a spawner creates bugs, when the first one wakes and when the room counts as
 * cleared. SetUp loads the scene, a test then sets difficulty, counters or flags as it needs, and
 * Start sets the room going. From there Run moves time on while holding the bugs still, and the
 * tests compare the bugs in the world with the room's bombCounter. Most checks come in pairs just
 * before and just after an expected moment, which pins down the timing.
 */
#include <functional>
#include <vector>

#include "engine/nav/NavMeshAgent.h"
#include "game/enemies/Bombspawner.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/enemies/EnemyLives.h"
#include "game/rooms/CombatRaumManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::Bombspawner;
using game::EnemyAiMovement;

namespace {

// Room 1 of the enemy field: a spawner at (6, 0) behind the wall, inactiveTime 2, intervals
// 4 / 3 / 1.5 by difficulty and 2.5 as authored. The bugs are held where they are created, so
// nothing but the spawner changes the count.
class BombSpawner : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Enemies1Field.json");
        room = Get<game::CombatRaumManager>("RoomManager");
        spawner = Get<Bombspawner>("Room1/Enemies/Spawner");
        Frames(1);
    }
    void Start() {
        room->SpawnEnemies(1);
        Frames(1);  // the spawner's first frame
    }
    void Run(float seconds) {
        // Rounds to the nearest frame: a quotient of 179.9999 gives 180 frames, where plain
        // truncation would lose one and upset the tight margins in the tests.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) {
            // Repeated before every frame because the spawner adds bugs during the run, and a new
            // one would otherwise start chasing.
            for (EnemyAiMovement* bug : Bugs()) bug->GetComponent<engine::NavMeshAgent>()->speed = 0;
            Frames(1);
        }
    }
    // Searches the world anew on each call, so bugs that have been removed drop out of the result.
    std::vector<EnemyAiMovement*> Bugs() const { return world->FindAll<EnemyAiMovement>(); }
    int Awake() const {
        int n = 0;
        for (EnemyAiMovement* bug : Bugs()) n += bug->enemyActive;
        return n;
    }
    void Kill(EnemyAiMovement* bug) { bug->livesM->DamageEnemy(1000); }
    bool RoomCleared() const { return Object("Room1/OpenTrigger")->activeSelf(); }

    game::CombatRaumManager* room = nullptr;
    Bombspawner* spawner = nullptr;
};

}  // namespace

TEST_F(BombSpawner, FirstBugWaitsThenOneAwakeBugFollowsPerIntervalOfTheDifficulty) {
    struct Case {
        int stored;
        float interval;
    };
    // Stored values 1 to 3 pick their own interval; 0 and 7 lie outside that range and leave the
    // authored 2.5 s.
    for (const Case& c : {Case{1, 4}, Case{2, 3}, Case{3, 1.5f}, Case{0, 2.5f}, Case{7, 2.5f}}) {
        SCOPED_TRACE("difficulty " + std::to_string(c.stored));
        TearDown();
        SetUp();
        engine::PlayerPrefs::SetInt("Difficulty", c.stored);
        Start();
        ASSERT_EQ(Bugs().size(), 1u);
        EXPECT_EQ(room->bombCounter, 1);
        EXPECT_EQ(Awake(), 0);
        EXPECT_LT(Vec2::Distance(Bugs()[0]->transform().position(), {6, 0}), 1e-3f) << "at the spawner";
        // Stops 0.1 s short of the waking, and the next run ends 0.1 s past it. The loop keeps
        // that offset: with a 4 s interval it looks at 5.9 s and 6.1 s for a bug due at 6 s.
        Run(spawner->inactiveTime - 0.1f);
        EXPECT_EQ(Awake(), 0) << "still waiting";
        Run(0.2f);
        EXPECT_EQ(Awake(), 1) << "woken after inactiveTime";
        for (int k = 1; k <= 3; ++k) {
            Run(c.interval - 0.2f);
            EXPECT_EQ(Bugs().size(), static_cast<size_t>(k)) << "before bug " << k + 1;
            Run(0.2f);
            EXPECT_EQ(Bugs().size(), static_cast<size_t>(k + 1));
            EXPECT_EQ(room->bombCounter, k + 1);
            EXPECT_EQ(Awake(), k + 1) << "later bugs come awake";
        }
    }
}

TEST_F(BombSpawner, StopDuringTheFirstWaitLeavesTheFirstBugAsleepUntilShot) {
    room->enemyCounter = 1;  // a turret that dies early
    Start();
    Run(1);
    // Takes the enemy count to zero, which stops the spawner. The sleeping bug is still in the
    // room's bomb count, so the room stays closed until it is shot.
    room->EnemyDied();
    EXPECT_FALSE(spawner->isSpawning);
    Run(10);
    ASSERT_EQ(Bugs().size(), 1u);
    EXPECT_EQ(Awake(), 0);
    EXPECT_LT(Vec2::Distance(Bugs()[0]->transform().position(), {6, 0}), 1e-3f);
    EXPECT_FALSE(RoomCleared());
    Kill(Bugs()[0]);
    Run(room->waitTimeAfterEnemyDeath + 0.1f);
    EXPECT_TRUE(RoomCleared());
}

TEST_F(BombSpawner, StopDuringAWaitCancelsTheBugAlreadyScheduled) {
    Start();
    // Ends 0.1 s before the second bug is due, with its wait already running.
    Run(spawner->inactiveTime + spawner->spawnTime - 0.1f);
    ASSERT_EQ(Bugs().size(), 1u);
    spawner->StopSpawning();
    Run(spawner->spawnTime * 3);
    EXPECT_EQ(Bugs().size(), 1u);
    EXPECT_EQ(Awake(), 1) << "the first bug was woken before the stop";
}

TEST_F(BombSpawner, TutorialLevelMakesOneBugThatStillWakes) {
    // Has to be set before Start, because the spawner acts on it in its first frame.
    spawner->isTutorialLevel = true;
    Start();
    EXPECT_FALSE(spawner->isSpawning);
    Run(spawner->inactiveTime + 0.1f);
    EXPECT_EQ(Awake(), 1);
    Run(spawner->spawnTime * 4);
    EXPECT_EQ(Bugs().size(), 1u);
    EXPECT_EQ(room->bombCounter, 1);
}

TEST_F(BombSpawner, FirstBugShotBeforeItWakesStillLetsTheChainStart) {
    room->enemyCounter = 1;  // a turret still standing keeps the room open
    Start();
    Kill(Bugs()[0]);
    Run(1);
    ASSERT_TRUE(Bugs().empty()) << "blown up and gone";
    // One second has already run, so this ends 0.1 s after the second bug's normal time,
    // inactiveTime plus spawnTime from the start.
    Run(spawner->inactiveTime - 1 + spawner->spawnTime + 0.1f);
    EXPECT_EQ(Bugs().size(), 1u) << "the second bug comes on time";
    EXPECT_EQ(Awake(), 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(BombSpawner, RoomOfBugsAloneClearsOnlyWhenTheLiveCountIsBackToZero) {
    engine::PlayerPrefs::SetInt("Difficulty", 3);  // 1.5 s apart
    Start();
    // The second bug came at 3.5 s and this ends at 3.6 s. The 1.5 s run further down ends at 5.1
    // s, just after the third at 5 s.
    Run(spawner->inactiveTime + 1.5f + 0.1f);
    ASSERT_EQ(Bugs().size(), 2u);
    Kill(Bugs()[0]);
    Run(1.5f);  // past the clearing wait, and a third bug has come
    EXPECT_FALSE(RoomCleared());
    ASSERT_EQ(Bugs().size(), 2u);
    EXPECT_EQ(room->bombCounter, 2);
    Kill(Bugs()[0]);
    // A killed bug stays in the world until its removal wait is over, so the list still holds two
    // entries here.
    Kill(Bugs()[1]);
    EXPECT_FALSE(spawner->isSpawning) << "clearing stops the spawners";
    Run(room->waitTimeAfterEnemyDeath + 0.1f);
    EXPECT_TRUE(RoomCleared());
    Run(3);
    EXPECT_TRUE(Bugs().empty()) << "no bug after the clearing";
}

TEST_F(BombSpawner, DifficultyChangedDuringAWaitAppliesFromTheNextWait) {
    engine::PlayerPrefs::SetInt("Difficulty", 1);  // 4 s apart
    Start();
    Run(spawner->inactiveTime + 1);  // a second into the 4 s wait for the second bug
    ASSERT_EQ(Bugs().size(), 1u);
    engine::PlayerPrefs::SetInt("Difficulty", 3);  // 1.5 s apart from now on
    struct Step {
        float seconds;
        size_t bugs;
    };
    // The wait under way keeps its 4 s (the second bug at 6 s); the next one is 1.5 s long.
    for (const Step& s : {Step{2.9f, 1}, Step{0.2f, 2}, Step{1.3f, 2}, Step{0.2f, 3}, Step{1.3f, 3}, Step{0.2f, 4}}) {
        // Starting from 3 s, the steps end at 5.9, 6.1, 7.4, 7.6, 8.9 and 9.1 s, on either side of
        // bugs due at 6, 7.5 and 9 s.
        Run(s.seconds);
        EXPECT_EQ(Bugs().size(), s.bugs) << "at " << engine::Time::time << " s";
    }
}
