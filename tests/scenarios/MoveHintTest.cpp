// Level 1 opens with its title where the first hint goes: "Move: drag the joystick." waits until
// the title has faded, then shows while the player is still in the start room.
#include <gtest/gtest.h>

#include "support/GameFixture.h"

namespace {

class MoveHint : public testing_support::GameFixture {};

TEST_F(MoveHint, WaitsForTheLevelsTitleThenShows) {
    LoadLevel(1);
    engine::GameObject* title = world->FindPath("Hints/Title");
    engine::GameObject* hint = world->FindPath("Hints/MoveHint");
    ASSERT_TRUE(title && hint);
    bool overlapped = false, shown = false;
    for (int i = 0; i < 60 * 6; ++i) {
        Frames(1);
        overlapped |= title->activeInHierarchy() && hint->activeInHierarchy();
        shown |= hint->activeInHierarchy();
    }
    EXPECT_FALSE(title->activeInHierarchy()) << "the title is gone after six seconds";
    EXPECT_FALSE(overlapped) << "the hint showed over the title";
    EXPECT_TRUE(shown) << "the hint shows once the title is gone";
}

}  // namespace
