// The first level's shield unlock: the pull onto the spot, the unlock, control back, the door.
#include <algorithm>

#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Text.h"
#include "game/player/BulletManager.h"
#include "game/player/Player_Movement.h"
#include "game/player/ShieldUnlocker.h"
#include "support/GameFixture.h"

using engine::Vec2;

namespace {

// The fixture's tuning: LerpTime 4, 0.6 s before and 0.6 s after the unlock; the room
// manager waits 0.5 s after a clear. The area spans x 2..3, the spot is at (4, 0).
constexpr float kLerpTime = 4, kBefore = 0.6f, kAfter = 0.6f, kAfterClear = 0.5f;
constexpr Vec2 kSpot{4, 0};

class ShieldUnlock : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("ShieldUnlock.json", 1);
        Frames(1);
        player = Object("Player");
        movement = Get<game::Player_Movement>("Player");
        bullets = Get<game::BulletManager>("Player");
        unlocker = Get<game::ShieldUnlocker>("ShieldUnlock/Area");
    }
    int Count(const char* line) const { return static_cast<int>(std::count(infos.begin(), infos.end(), line)); }
    float ToSpot() const { return Vec2::Distance(player->transform().position(), kSpot); }
    bool ShieldUp() const { return Object("Player/Shield")->activeSelf() && bullets->hasShield; }
    bool DoorTriggerOn() const { return Object("Start/DoorOpenTrigger")->activeSelf(); }

    engine::GameObject* player = nullptr;
    game::Player_Movement* movement = nullptr;
    game::BulletManager* bullets = nullptr;
    game::ShieldUnlocker* unlocker = nullptr;
};

}  // namespace

TEST_F(ShieldUnlock, WalkingInPullsTheCharacterOntoTheSpotUnlocksTheShieldAndOpensTheWay) {
    ASSERT_FALSE(ShieldUp());
    ASSERT_TRUE(bullets->isInFirstLevelWithoutShield);
    Stick()->ScriptHold({-1, 0});  // the player pulls away the whole time
    player->transform().SetPosition({2.5f, 2});
    Frames(1);
    EXPECT_FALSE(movement->HasPlayerControl);
    EXPECT_EQ(Count("lerping"), 1);

    // Each frame covers the fraction dt x LerpTime of the remaining way.
    const Vec2 before = player->transform().position();
    Frames(1);
    const float f = kFrame * kLerpTime;
    const Vec2 expected{before.x + (kSpot.x - before.x) * f, before.y + (kSpot.y - before.y) * f};
    EXPECT_NEAR(player->transform().position().x, expected.x, 1e-4f);
    EXPECT_NEAR(player->transform().position().y, expected.y, 1e-4f);

    // Whatever hands control back meanwhile (a room's sequence), the pull takes it again.
    movement->HasPlayerControl = true;
    Frames(1);
    EXPECT_FALSE(movement->HasPlayerControl);

    int frames = 0;
    while (Count("WUT") == 0 && frames < 200) Frames(1), ++frames;
    ASSERT_EQ(Count("WUT"), 1);
    EXPECT_LT(ToSpot(), 0.2f);
    EXPECT_FALSE(ShieldUp());

    Seconds(kBefore + 0.05f);
    EXPECT_TRUE(ShieldUp());
    EXPECT_FALSE(bullets->isInFirstLevelWithoutShield);
    EXPECT_FALSE(movement->HasPlayerControl);
    EXPECT_LT(ToSpot(), 0.05f) << "the pull holds the character on the spot";

    Seconds(kAfter);
    EXPECT_TRUE(movement->HasPlayerControl);
    EXPECT_EQ(Count("WUT"), 1);
    EXPECT_FALSE(unlocker->player);
    EXPECT_FALSE(DoorTriggerOn());
    Seconds(kAfterClear + 0.05f);
    EXPECT_EQ(Plays("RoomFinished"), 1);
    EXPECT_TRUE(DoorTriggerOn());

    // Once per load: the area does nothing more.
    Seconds(4);  // the door camera hands control back
    Stick()->ScriptLift();
    const int pulls = Count("lerping");
    player->transform().SetPosition({0, 2});
    Frames(2);
    player->transform().SetPosition({2.5f, 2});
    Frames(2);
    EXPECT_EQ(Count("lerping"), pulls);
    EXPECT_TRUE(movement->HasPlayerControl);
}

TEST_F(ShieldUnlock, ReachingTheSpotWithoutTheAreaUnlocksWithoutTakingControl) {
    player->transform().SetPosition({kSpot.x + 0.1f, 0});
    Frames(1);
    EXPECT_EQ(Count("WUT"), 1);
    EXPECT_EQ(Count("lerping"), 0);
    EXPECT_TRUE(movement->HasPlayerControl);
    Seconds(kBefore + kAfter + 0.05f);
    EXPECT_TRUE(ShieldUp());
    EXPECT_TRUE(movement->HasPlayerControl);
    Seconds(kAfterClear + 0.05f);
    EXPECT_EQ(Plays("RoomFinished"), 1);
}

// The heads-up display must not call a shield up that the first level has not given yet.
TEST_F(ShieldUnlock, TheHudSaysNoShieldUntilTheUnlockThenUpAndDown) {
    auto shieldText = [&] { return Get<engine::ui::Text>("PlayerUI/Hud/Shield")->text; };
    Frames(1);
    EXPECT_EQ(shieldText(), "NO SHIELD");
    player->transform().SetPosition({kSpot.x + 0.1f, 0});
    Frames(1);
    Seconds(kBefore + kAfter + 0.05f);
    ASSERT_TRUE(ShieldUp());
    EXPECT_EQ(shieldText(), "SHIELD UP");
    bullets->OnShootButtonClicked();
    Frames(1);
    EXPECT_EQ(shieldText(), "SHIELD DOWN");
}

TEST_F(ShieldUnlock, TheShieldsLayerInTheAreaStartsNothing) {
    engine::GameObject* shieldLike = world->CreateObject("ShieldLike");
    shieldLike->SetActive(false);
    shieldLike->layer = 3;
    shieldLike->transform().SetPosition({0, -3});
    shieldLike->AddComponent<engine::Rigidbody2D>();
    shieldLike->AddComponent<engine::CircleCollider>()->radius = 0.3f;
    shieldLike->SetActive(true);
    Frames(1);
    shieldLike->transform().SetPosition({2.5f, -3});
    Frames(3);
    EXPECT_EQ(Count("lerping"), 0);
    EXPECT_TRUE(movement->HasPlayerControl);
    EXPECT_EQ(player->transform().position(), (Vec2{-6, 0}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}
