/*
 * Plays the room manager's two timed sequences, entering a room and clearing it, on simulated
 * time. The tests call the manager's entry, spawn and death methods themselves, step the clock to
 * just before and just after each expected moment, and read player control, cameras, UI, sounds,
 * doors and enemies. Waits are taken from the manager's own fields through the fixture, so the
 * checks follow the configured times. Tests that loop over cases rebuild the world for each one,
 * because counters, doors and sound counts would otherwise carry over.
 */
#include <climits>
#include <sstream>
#include <string>

#include "RoomsFixture.h"
#include "engine/Time.h"

using engine::Vec2;

namespace {

class Rooms : public rooms_test::RoomsFixture {};

// The flag is written only if the wait runs out; a routine stopped before that leaves it false.
// The pointer must stay valid for as long as the routine can still resume.
engine::Routine SetAfter(float seconds, bool* flag) {
    co_await engine::Wait(seconds);
    *flag = true;
}

}  // namespace

TEST_F(Rooms, EntrySequenceZoomsWakesTheRoomAndHandsControlBack) {
    Stick()->ScriptHold({1, 0});
    Seconds(0.3f);
    // The player has to be moving already, or the zero velocity expected after the entry would
    // prove nothing.
    ASSERT_GT(body->velocity().x, 1);

    manager->EnteredCombatRoom(1);
    EXPECT_FALSE(player->HasPlayerControl);
    EXPECT_EQ(player->movement, Vec2(0, 0));
    EXPECT_EQ(body->velocity(), Vec2(0, 0));
    EXPECT_EQ(Stick()->Horizontal(), 0);
    EXPECT_EQ(Plays("EnemySpawnSound"), 1);
    EXPECT_EQ(LiveCameras(), Names{"Full1Cam"});
    EXPECT_FALSE(UiShown());
    EXPECT_FALSE(Stick()->ScriptHold({1, 0})) << "a hidden stick cannot be touched";
    const Vec2 parked = Object("Player")->transform().position();

    // With a zoom of 2 s and a second wait of 1 s, the checks fall at 1.9 and 2.1 s around the
    // waking, then at 2.9 and 3.1 s around the return of control.
    Seconds(Zoom() - 0.1f);
    EXPECT_FALSE(EnemiesAwake(1)) << "enemies wake only after the zoom";
    Seconds(0.2f);
    EXPECT_TRUE(EnemiesAwake(1));
    EXPECT_FALSE(EnemiesAwake(2));
    EXPECT_FALSE(EnemiesAwake(3));
    EXPECT_EQ(LiveCameras(), Names{"Full1Cam"});

    Seconds(SecondWait() - 0.2f);
    EXPECT_FALSE(player->HasPlayerControl);
    EXPECT_FALSE(UiShown());
    EXPECT_NEAR((Object("Player")->transform().position() - parked).Length(), 0, 1e-4) << "held still throughout";
    Seconds(0.2f);
    EXPECT_TRUE(player->HasPlayerControl);
    EXPECT_TRUE(UiShown());
    EXPECT_EQ(LiveCameras(), Names{"MainCam"});
    EXPECT_FALSE(Object("BossHealthbar")->activeSelf()) << "not a boss room";
    EXPECT_EQ(Plays("EnemySpawnSound"), 1);

    // The finger that was on the stick is gone: nothing moves until it touches again.
    Seconds(0.5f);
    EXPECT_EQ(Stick()->Horizontal(), 0);
    EXPECT_NEAR(body->velocity().Length(), 0, 1e-4);
    ASSERT_TRUE(Stick()->ScriptHold({1, 0}));
    Seconds(0.5f);
    EXPECT_GT(body->velocity().x, 1);
}

TEST_F(Rooms, SecondDeathOfTwoOpensTheDoorAfterTheWaitAndTheZoom) {
    PlayThroughEntry(1);
    manager->EnemySpawned();
    manager->EnemySpawned();
    const Vec2 closed = Object("Room1/Door")->transform().position();

    manager->EnemyDied();
    // Long enough for a whole clearing sequence, 1.5 + 2 + 1 s and one more, so a sequence wrongly
    // started by the first death could not still be pending.
    Seconds(AfterDeath() + Zoom() + SecondWait() + 1);
    EXPECT_EQ(Plays("RoomFinished"), 0) << "one enemy still lives";
    EXPECT_FALSE(Door(1)->DoorState());
    EXPECT_FALSE(Object("Room1/OpenTrigger")->activeSelf());
    EXPECT_TRUE(player->HasPlayerControl);

    // Counted from this death, the sound is due at 1.5 s, the door at 3.5 s and control at 4.5 s.
    // The checks fall 0.1 s to either side of each.
    manager->EnemyDied();
    Seconds(AfterDeath() - 0.1f);
    EXPECT_EQ(Plays("RoomFinished"), 0);
    EXPECT_TRUE(player->HasPlayerControl);
    Seconds(0.2f);
    EXPECT_EQ(Plays("RoomFinished"), 1);
    EXPECT_FALSE(player->HasPlayerControl);
    EXPECT_FALSE(UiShown());
    EXPECT_TRUE(Object("Room1/OpenTrigger")->activeSelf());
    EXPECT_EQ(LiveCameras(), Names{"Tür1Cam"});
    EXPECT_FALSE(Door(1)->DoorState()) << "the door waits for the door camera's zoom";

    Seconds(Zoom() - 0.2f);
    EXPECT_FALSE(Door(1)->DoorState());
    EXPECT_EQ(Object("Room1/Door")->transform().position(), closed);
    Seconds(0.2f);
    EXPECT_TRUE(Door(1)->DoorState());
    EXPECT_GT(Object("Room1/Door")->transform().position().y, closed.y);
    EXPECT_FALSE(Door(2)->DoorState());

    Seconds(SecondWait() - 0.2f);
    EXPECT_FALSE(player->HasPlayerControl);
    Seconds(0.2f);
    EXPECT_TRUE(player->HasPlayerControl);
    EXPECT_TRUE(UiShown());
    EXPECT_EQ(LiveCameras(), Names{"MainCam"});
    // The door covers a share of the remaining way each frame, so it needs time to settle and is
    // compared with a tolerance.
    Seconds(3);
    const engine::Vec2 hide = Object("Room1/DoorHide")->transform().position();
    EXPECT_NEAR((Object("Room1/Door")->transform().position() - hide).Length(), 0, 0.01f);
    EXPECT_EQ(Plays("RoomFinished"), 1);
}

// Room 2, whose spawner has already counted its first bug in. E+ EnemySpawned, E- EnemyDied,
// B+ BombSpawned, B- BombDied, in this order.
TEST_F(Rooms, TheDeathThatLeavesBothCountsAtZeroClearsTheRoom) {
    struct Case {
        const char* events;
        int clears;
        bool spawnersStopped;
    };
    // Traced for "E+ B+ E- B- B-": one enemy and two bugs are counted, E- leaves 0 and 2 and stops
    // the spawners, the first B- leaves 0 and 1, and the second leaves 0 and 0 and clears. In "B-
    // B- B+" the first B- clears; the bug count then goes to -1 and back to 0, and reaching zero
    // through a spawn does not clear again.
    const Case cases[] = {
        {"E+ E+ E-", 0, false},
        {"E+ E-", 0, true},  // the last counted enemy stops the spawners; a bug still lives
        {"E+ E- B-", 1, true},
        {"E+ B+ E- B-", 0, true},
        {"E+ B+ E- B- B-", 1, true},
        {"B+ B-", 0, false},
        {"B-", 1, true},     // only bugs: cleared as soon as none is left
        {"B- E-", 1, true},  // a later, uncounted death does not clear again
        {"E- B-", 0, true},  // the enemy count is below zero
        {"B- B- B+", 1, true},
    };
    for (const Case& c : cases) {
        // Called by hand for a fresh world per case; the framework itself does this only once per
        // test.
        TearDown();
        SetUp();
        PlayThroughEntry(2);
        // The expected clears in the table hold only if exactly one bug is counted in before the
        // first event.
        ASSERT_EQ(manager->bombCounter, 1);
        std::istringstream in(c.events);
        for (std::string e; in >> e;) {
            if (e == "E+") manager->EnemySpawned();
            else if (e == "E-") manager->EnemyDied();
            else if (e == "B+") manager->BombSpawned();
            else if (e == "B-") manager->BombDied();
            Frames(1);
        }
        // Runs past the end of a full clearing sequence, so the door has had its zoom and control
        // must be back whether or not the room was cleared.
        Seconds(AfterDeath() + Zoom() + SecondWait() + 0.5f);
        EXPECT_EQ(Plays("RoomFinished"), c.clears) << c.events;
        EXPECT_EQ(Door(2)->DoorState(), c.clears > 0) << c.events;
        EXPECT_EQ(Spawner(2)->isSpawning, !c.spawnersStopped) << c.events;
        EXPECT_TRUE(Spawner(3)->isSpawning) << c.events << ": a sleeping room's spawner is left alone";
        EXPECT_TRUE(player->HasPlayerControl) << c.events;
    }
}

TEST_F(Rooms, LastEnemyDeadWhileBombsLiveStopsTheSpawnersNowAndClearsOnTheLastBomb) {
    PlayThroughEntry(2);
    bool chained = false;
    // The wait of 2 s ends well inside the 5.5 s that pass below, so a routine left running would
    // have set the flag by then.
    Spawner(2)->StartRoutine(SetAfter(2, &chained));  // a wait of the spawner's own
    manager->EnemySpawned();
    manager->BombSpawned();  // a second bug besides the spawner's first

    manager->EnemyDied();
    EXPECT_FALSE(Spawner(2)->isSpawning) << "stopped at once, not after a wait";
    EXPECT_TRUE(Spawner(3)->isSpawning);
    Seconds(AfterDeath() + Zoom() + SecondWait() + 1);
    EXPECT_FALSE(chained) << "the spawner's pending wait was stopped with it";
    EXPECT_EQ(Plays("RoomFinished"), 0);

    manager->BombDied();
    // One bug is still counted. The pause is longer than the wait after a death, so a clear set
    // off by this bug would already have been heard.
    Seconds(AfterDeath() + 0.5f);
    EXPECT_EQ(Plays("RoomFinished"), 0);
    manager->BombDied();
    Seconds(AfterDeath() + 0.1f);
    EXPECT_EQ(Plays("RoomFinished"), 1);
    EXPECT_EQ(LiveCameras(), Names{"Tür2Cam"});
    EXPECT_TRUE(Object("Room2/OpenTrigger")->activeSelf());
    EXPECT_FALSE(Object("Room1/OpenTrigger")->activeSelf());
    Seconds(Zoom());
    EXPECT_TRUE(Door(2)->DoorState());
    EXPECT_FALSE(Door(1)->DoorState());
}

TEST_F(Rooms, OnlyTheEnteredRoomWakesAndAnUnknownRoomRaisesNoCamera) {
    struct Case {
        int index;
        Names zoomed;
    };
    // An index without a room gives an empty list: the main camera goes down and nothing replaces
    // it until the sequence ends. The rest of the sequence still runs, so control, UI and main
    // camera must come back for these indices too.
    const Case cases[] = {{1, {"Full1Cam"}}, {2, {"Full2Cam"}}, {3, {"Full3Cam"}}, {0, {}}, {4, {}}, {-1, {}}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        manager->EnteredCombatRoom(c.index);
        EXPECT_EQ(LiveCameras(), c.zoomed) << c.index;
        Seconds(Zoom() + 0.1f);
        for (int room = 1; room <= 3; ++room) EXPECT_EQ(EnemiesAwake(room), room == c.index) << c.index << " " << room;
        Seconds(SecondWait());
        EXPECT_EQ(LiveCameras(), Names{"MainCam"}) << c.index;
        EXPECT_TRUE(player->HasPlayerControl) << c.index;
        EXPECT_TRUE(UiShown()) << c.index;
        EXPECT_TRUE(errors.empty()) << c.index << ": " << (errors.empty() ? "" : errors.front());
    }
}

TEST_F(Rooms, APausedGameHoldsBothSequences) {
    manager->EnteredCombatRoom(1);
    engine::Time::timeScale = 0;
    Seconds(Zoom() + SecondWait() + 5);
    EXPECT_FALSE(EnemiesAwake(1));
    EXPECT_FALSE(player->HasPlayerControl);
    engine::Time::timeScale = 1;
    // The full zoom is needed again after the pause, since none of the frames at time scale 0
    // counted towards it.
    Seconds(Zoom() + 0.1f);
    EXPECT_TRUE(EnemiesAwake(1));
    Seconds(SecondWait());
    ASSERT_TRUE(player->HasPlayerControl);

    manager->EnemySpawned();
    manager->EnemyDied();
    engine::Time::timeScale = 0;
    Seconds(AfterDeath() + 5);
    EXPECT_EQ(Plays("RoomFinished"), 0);
    engine::Time::timeScale = 1;
    Seconds(AfterDeath() + 0.1f);
    EXPECT_EQ(Plays("RoomFinished"), 1);
    // The pause begins 0.1 s into the door camera's zoom, between the sound and the opening, so
    // this second wait is tested on its own.
    engine::Time::timeScale = 0;
    Seconds(Zoom() + 5);
    EXPECT_FALSE(Door(1)->DoorState());
    engine::Time::timeScale = 1;
    Seconds(Zoom());
    EXPECT_TRUE(Door(1)->DoorState());
}

TEST_F(Rooms, BossHealthBarComesWithTheReturnOfControlInTheBossRoomOnly) {
    for (bool boss : {false, true}) {
        TearDown();
        SetUp();
        manager->isBossFight = boss;
        manager->EnteredCombatRoom(1);
        // Samples at 2.9 s and then 3.1 s, on either side of the return of control at 3 s.
        Seconds(Zoom() + SecondWait() - 0.1f);
        EXPECT_FALSE(Object("BossHealthbar")->activeSelf()) << boss;
        Seconds(0.2f);
        EXPECT_EQ(Object("BossHealthbar")->activeSelf(), boss);
        EXPECT_TRUE(player->HasPlayerControl);
    }
}

// A cleared room whose currentRoomIndex names no room of the lists (a scene or script set it
// wrong): one error line naming the manager and the index, and the player is never left
// paused. The index is checked when the sequence starts, and again before the door opens.
TEST_F(Rooms, AClearedRoomOutsideTheListsIsReportedAndThePlayerKeepsControl) {
    struct Case {
        int index;
        bool changedDuringZoom;  // valid at the start, bad by the time the door would open
    };
    // Rooms count from 1 to 3, so 0 and 4 are the nearest bad values. INT_MIN and INT_MAX are the
    // values where index - 1 and index + 1 overflow a signed int.
    const Case cases[] = {{0, false}, {4, false},       {-1, false},     {INT_MIN, false},
                          {INT_MAX, false}, {0, true}, {INT_MIN, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + (c.changedDuringZoom ? " during the zoom" : ""));
        TearDown();
        SetUp();
        // Drops whatever was reported while loading, so that the count of one below belongs to the
        // sequence.
        errors.clear();
        manager->currentRoomIndex = c.changedDuringZoom ? 1 : c.index;
        manager->AllEnemiesDead();
        Seconds(AfterDeath() + 0.1f);
        if (c.changedDuringZoom) {
            EXPECT_FALSE(player->HasPlayerControl) << "room 1 is real: its sequence runs";
            // At 1.6 s the check at the start has passed with room 1, and the door is not due
            // before 3.5 s, so only the second check can catch this value.
            manager->currentRoomIndex = c.index;
        }
        Seconds(Zoom() + SecondWait() + 0.2f);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("CombatRaumManager on 'RoomManager'"), std::string::npos) << errors[0];
        // The space after the number ends it, so a report of 40 would not pass for 4.
        EXPECT_NE(errors[0].find("currentRoomIndex " + std::to_string(c.index) + " "), std::string::npos) << errors[0];
        EXPECT_TRUE(player->HasPlayerControl);
        EXPECT_TRUE(UiShown());
        EXPECT_EQ(LiveCameras(), Names{"MainCam"});
        for (int room = 1; room <= 3; ++room) EXPECT_FALSE(Door(room)->DoorState()) << room;
        // The sound is expected once for a bad index as well, so the report does not replace it.
        EXPECT_EQ(Plays("RoomFinished"), 1);
        Stick()->ScriptHold({1, 0.2f});
        Seconds(0.5f);
        EXPECT_GT(body->velocity().x, 1) << "and can walk";
    }
}
