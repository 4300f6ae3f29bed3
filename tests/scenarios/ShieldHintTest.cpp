// Level 1's "Step onto the light" hint asks for the shield unlock: shown while the player stands
// in front of the light, gone for good once the unlock begins, though the player stays there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "game/player/Player_Movement.h"
#include "support/GameFixture.h"

namespace {

class ShieldHint : public testing_support::GameFixture {
protected:
    void SetUp() override {
        LoadLevel(1);
        player = world->FindPath("Player");
        hint = world->FindPath("Hints/ShieldHint");
        ASSERT_TRUE(player && hint);
    }
    bool Controlled() { return player->GetComponent<game::Player_Movement>()->HasPlayerControl; }

    engine::GameObject* player = nullptr;
    engine::GameObject* hint = nullptr;
};

TEST_F(ShieldHint, GoesWhenTheUnlockBeginsAndStaysGone) {
    struct Way {
        const char* name;
        bool pulled;  // through the light's trigger; otherwise set straight onto the spot
    };
    for (const Way& way : {Way{"walked onto the light", true}, Way{"put on the spot", false}}) {
        SCOPED_TRACE(way.name);
        SetUp();
        for (int i = 0; i < 600 && !Controlled(); ++i) Frames(1);  // the level's opening camera
        ASSERT_TRUE(Controlled());
        player->transform().SetPosition({33, 0});  // in front of the light
        Frames(5);
        ASSERT_TRUE(hint->activeSelf()) << "the hint asks for the unlock";
        EXPECT_EQ(world->FindPath("Hints/ShieldHint/Text")->GetComponent<engine::ui::Text>()->text,
                  "Step onto the light to take up your shield.");

        if (way.pulled) {
            player->transform().SetPosition({36.5f, 0});
            Frames(2);
            ASSERT_FALSE(Controlled()) << "the pull has begun";
        } else {
            // With time held no physics step runs, so the trigger is not entered: the unlock
            // begins from the spot alone and the player keeps control.
            engine::Time::timeScale = 0;
            player->transform().SetPosition(world->FindPath("Room1/UnlockSpot")->transform().position());
            Frames(1);
            engine::Time::timeScale = 1;
            ASSERT_TRUE(Controlled());
        }
        EXPECT_FALSE(hint->activeSelf());

        bool backInControl = false;
        for (int i = 0; i < 60 * 6; ++i) {
            Frames(1);
            backInControl = backInControl || Controlled();
            ASSERT_FALSE(hint->activeSelf()) << "frame " << i << " of the unlock and after";
        }
        EXPECT_TRUE(backInControl) << "the unlock has ended, the player on the spot inside the hint's zone";
    }
}

}  // namespace
