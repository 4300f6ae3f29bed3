// A door shows whether it is open: its sprite takes the open look while it is open, and its
// own look again once it shuts. A door without an open look keeps the one it has.
#include <gtest/gtest.h>

#include "engine/render/SpriteRenderer.h"
#include "game/rooms/DoorOpening.h"
#include "support/GameFixture.h"

namespace {

class DoorLooks : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("DoorLooks.json");
        Frames(1);
    }
    std::string Look(const std::string& door) const { return Get<engine::SpriteRenderer>(door)->shape.name; }
};

TEST_F(DoorLooks, TheSpriteFollowsTheDoorsState) {
    auto* door = Get<game::DoorOpening>("Door");
    ASSERT_TRUE(door);
    EXPECT_EQ(Look("Door"), "door");
    door->ChangeDoorState(true);
    Frames(1);
    EXPECT_EQ(Look("Door"), "door_open");
    ASSERT_TRUE(Get<engine::SpriteRenderer>("Door")->shape.shape);
    EXPECT_TRUE(Get<engine::SpriteRenderer>("Door")->shape.shape->surface) << "in the wall style";
    Frames(30);
    EXPECT_EQ(Look("Door"), "door_open") << "stays open while it slides";
    door->ChangeDoorState(false);
    Frames(1);
    EXPECT_EQ(Look("Door"), "door");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(DoorLooks, ADoorWithoutAnOpenLookKeepsItsOwn) {
    Get<game::DoorOpening>("PlainDoor")->ChangeDoorState(true);
    Frames(2);
    EXPECT_EQ(Look("PlainDoor"), "wall_plain");
    EXPECT_TRUE(errors.empty());
}

// Both looks are baked surfaces in the walls' style: the shut door stands (a front face and a
// shadow) and glows; the open one lies flat, without either.
TEST(DoorShapes, ShutStandsAndOpenLiesFlat) {
    const std::string dir = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sprites/";
    const auto shut = engine::LoadSpriteShape(dir + "door.json");
    const auto open = engine::LoadSpriteShape(dir + "door_open.json");
    ASSERT_TRUE(shut->surface && open->surface);
    EXPECT_GT(shut->surface->front, 0);
    EXPECT_GT(shut->surface->shadow, 0);
    EXPECT_GT(shut->surface->rim, 0);
    EXPECT_FALSE(shut->glows.empty());
    EXPECT_EQ(open->surface->front, 0);
    EXPECT_EQ(open->surface->shadow, 0);
    EXPECT_TRUE(open->glows.empty()) << "an open door hides under the wall; a halo would show through";
}

}  // namespace
