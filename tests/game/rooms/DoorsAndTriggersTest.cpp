/*
 * Checks how a room's door moves and what its two triggers set off. The door tests step single
 * frames of chosen length and compare the position with a worked-out fraction of the way. The
 * trigger tests put bodies into the trigger areas and let the physics report the contact, instead
 * of calling the manager. What happened is then read from the door state, the spawn sound, player
 * control and whether the trigger is still active.
 */
#include "RoomsFixture.h"
#include "engine/physics/CircleCollider.h"
#include "game/rooms/CombatDoor.h"

using engine::Vec2;

namespace {

class RoomDoors : public rooms_test::RoomsFixture {
protected:
    engine::Transform& DoorAt(int room) const { return Object(Room(room) + "/Door")->transform(); }
};

class RoomTriggers : public rooms_test::RoomsFixture {
protected:
    // The move is a jump, not a walk, so nothing between the two places is touched. The frames
    // after it give the physics time to report the contact before the caller checks.
    void TeleportPlayer(Vec2 p) {
        Object("Player")->transform().SetPosition(p);
        Frames(3);
    }
    // Room 1's entry trigger spans x 12.5..13.5, y -3..3; its door-open trigger x 6.5..7.5.
    static constexpr float kEntryRightEdge = 13.5f;
};

}  // namespace

TEST_F(RoomDoors, EachFrameCoversTheClampedFractionOfTheWayLeft) {
    struct Case {
        float openTime;
        float frame;
        float fraction;
        float timeScale = 1;
    };
    // The fraction is OpenTime times the scaled frame time, held at 1. So 6 * 1/60 gives 0.1, 3 *
    // 0.1 * 0.5 gives 0.15, and 5 * 0.3 = 1.5 is cut to 1. A larger OpenTime therefore means a
    // faster door.
    const Case cases[] = {
        {3, 1.0f / 60, 0.05f},  // the default rate at 60 frames a second
        {6, 1.0f / 60, 0.1f},
        {2, 0.25f, 0.5f},
        {3, 1.0f / 3, 1},      // a frame of 1 / OpenTime lands on the target
        {5, 0.3f, 1},          // longer still: no overshoot
        {3, 0.1f, 0.15f, 0.5f},  // scaled time: half the way of a full-speed frame
        {3, 0.1f, 0, 0},       // a paused game holds the door
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        engine::Time::timeScale = c.timeScale;
        Door(1)->OpenTime = c.openTime;
        Door(1)->ChangeDoorState(true);
        // Any depth other than 0 will do; without it the depth check below could pass on a door
        // that never writes its depth.
        DoorAt(1).SetDepth(2);
        const Vec2 closed = DoorAt(1).position(), open = Object("Room1/DoorHide")->transform().position();
        world->Frame(c.frame);
        const Vec2 expected = closed + (open - closed) * c.fraction;
        EXPECT_NEAR(DoorAt(1).position().x, expected.x, 1e-4) << c.openTime << " " << c.frame;
        EXPECT_NEAR(DoorAt(1).position().y, expected.y, 1e-4) << c.openTime << " " << c.frame;
        EXPECT_EQ(DoorAt(1).depth(), 0) << "the depth is put back to 0 every frame";
    }
}

TEST_F(RoomDoors, ADoorReversesAtOnceAndAPushedDoorDriftsBack) {
    const Vec2 closed = DoorAt(1).position();
    Door(1)->ChangeDoorState(true);
    Frames(10);
    const Vec2 halfway = DoorAt(1).position();
    // Ten frames at 0.05 each leave 0.95^10, about 0.6 of the 4 units, so the door has risen about
    // 1.6.
    ASSERT_GT(halfway.y, closed.y + 1);
    Door(1)->ChangeDoorState(false);
    Frames(1);
    EXPECT_NEAR(DoorAt(1).position().y, halfway.y - (halfway.y - closed.y) * 0.05f, 1e-4) << "back from where it was";

    // Closed and resting, then knocked aside: the motion runs whatever the state.
    Seconds(5);
    DoorAt(1).SetPosition(closed + Vec2{2, -1});
    Frames(1);
    EXPECT_NEAR(DoorAt(1).position().x, closed.x + 2 * 0.95f, 1e-4);
    EXPECT_NEAR(DoorAt(1).position().y, closed.y - 0.95f, 1e-4);

    // Both ends were fixed when the door was made.
    Object("Room1/DoorHide")->transform().SetPosition({-50, -50});
    Door(1)->ChangeDoorState(true);
    Door(1)->OpenTime = 10;
    // 10 * 0.2 = 2 is held at 1, so one frame lands on the target. That is the old open point 4
    // units above the closed one, not the place DoorHide was just moved to.
    world->Frame(0.2f);
    EXPECT_NEAR((DoorAt(1).position() - (closed + Vec2{0, 4})).Length(), 0, 1e-4);
}

TEST_F(RoomTriggers, OnlyThePlayerAndItsShieldSetOffAnEntryTrigger) {
    struct Case {
        int layer;
        bool starts;
    };
    const Case cases[] = {{7, true}, {3, true}, {0, false}, {6, false}, {9, false}, {10, false}, {11, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Opened first, so that the closing by the trigger can be seen.
        Door(1)->ChangeDoorState(true);
        engine::GameObject* intruder = world->CreateObject("Intruder");
        intruder->layer = c.layer;
        intruder->transform().SetPosition({11, 0});
        intruder->AddComponent<engine::Rigidbody2D>();
        intruder->AddComponent<engine::CircleCollider>()->radius = 0.3f;
        // The body spends a frame at x 11, where its radius of 0.3 stays clear of the trigger's
        // left edge at 12.5. The jump to 13 is then a true entry.
        Frames(1);
        intruder->transform().SetPosition({13, 0});
        Frames(3);
        EXPECT_EQ(Plays("EnemySpawnSound"), c.starts ? 1 : 0) << c.layer;
        EXPECT_EQ(player->HasPlayerControl, !c.starts) << c.layer;
        EXPECT_EQ(Door(1)->DoorState(), !c.starts) << c.layer << ": the door shuts behind the player";
        EXPECT_EQ(Object("Room1/EntryTrigger")->activeSelf(), !c.starts) << c.layer;
    }
}

TEST_F(RoomTriggers, TheShieldAheadOfThePlayerStartsTheRoomOnce) {
    Door(1)->ChangeDoorState(true);
    Frames(5);  // the character has turned to its look direction, the shield in front
    const Vec2 shieldOffset =
        Object("Player/Shield")->transform().position() - Object("Player")->transform().position();
    ASSERT_LT(shieldOffset.x, -0.5f) << "facing left";
    // Puts the shield's centre at x 13.6, 0.1 outside the edge, so that its own extent reaches in.
    // With an offset below -0.5 the player stands beyond 14.1, and taking off 0.42 for the body
    // still leaves it right of 13.5.
    const Vec2 at{kEntryRightEdge + 0.1f - shieldOffset.x, 0};
    ASSERT_GT(at.x - 0.42f, kEntryRightEdge) << "the body itself stays outside";
    TeleportPlayer(at);
    EXPECT_EQ(Plays("EnemySpawnSound"), 1);
    EXPECT_EQ(manager->currentRoomIndex, 1);
    EXPECT_FALSE(Door(1)->DoorState());
    EXPECT_FALSE(Object("Room1/EntryTrigger")->activeSelf());

    // Out and back in after the sequence: the room does not start again.
    Seconds(Zoom() + SecondWait() + 0.1f);
    TeleportPlayer({18, 0});
    TeleportPlayer({13, 0});
    Seconds(1);
    EXPECT_EQ(Plays("EnemySpawnSound"), 1);
    EXPECT_TRUE(player->HasPlayerControl);
}

TEST_F(RoomTriggers, ADoorOpenTriggerOpensOnEveryVisitAndStays) {
    // The trigger is inactive in the scene until a room is cleared, so the test switches it on
    // itself.
    Object("Room1/OpenTrigger")->SetActive(true);
    TeleportPlayer({7, 0});
    EXPECT_TRUE(Door(1)->DoorState());
    EXPECT_TRUE(Object("Room1/OpenTrigger")->activeSelf());
    EXPECT_EQ(Plays("EnemySpawnSound"), 0) << "it starts no room";

    // Closed while the player still stands at the trigger: leaving must not open the door, only
    // the next entry may.
    Get<game::CombatDoor>("Room1/Door")->CloseDoor();
    TeleportPlayer({0, 0});
    EXPECT_FALSE(Door(1)->DoorState());
    TeleportPlayer({7, 0});
    EXPECT_TRUE(Door(1)->DoorState());
    EXPECT_TRUE(player->HasPlayerControl);
}
