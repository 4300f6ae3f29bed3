// The level-design pieces: hints shown while the player stands in their zone, the title that
// fades out in game time, the bullet lane of the dash lesson, and the boss room's
// companion.
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Text.h"
#include "game/enemies/turretBullet.h"
#include "game/player/LivesManager.h"
#include "game/player/Player_Movement.h"
#include "game/rooms/CombatRaumManager.h"
#include "support/GameFixture.h"

namespace {

class LevelPieces : public testing_support::GameFixture {
protected:
    void SetUp() override { Load("LevelPieces.json"); }
    // Moves the player directly instead of walking, then steps one frame so that the zones can
    // react to the new place.
    void PutPlayer(engine::Vec2 p) {
        Object("Player")->transform().SetPosition(p);
        Frames(1);
    }
    // Builds a new list on each call. The pointers are good only until the bullets are destroyed,
    // so the tests ask again after time has passed.
    std::vector<engine::GameObject*> Bullets() const {
        std::vector<engine::GameObject*> out;
        for (auto* b : world->FindAll<game::turretBullet>()) out.push_back(&b->gameObject());
        return out;
    }
};

TEST_F(LevelPieces, AHintShowsOnlyWhileThePlayerStandsInItsZone) {
    Frames(1);
    EXPECT_FALSE(Object("Hints/Hint")->activeSelf()) << "hidden while the player is elsewhere";
    // The points bracket the edges of a zone around (10, 0): 1.9 away in x still counts and 2.2
    // does not, 0.9 away in y counts and 1.2 does not.
    const struct {
        engine::Vec2 at;
        bool shown;
    } cases[] = {{{10, 0}, true}, {{11.9f, 0.9f}, true}, {{12.2f, 0}, false}, {{10, 1.2f}, false}, {{8.1f, -0.9f}, true}};
    for (const auto& c : cases) {
        PutPlayer(c.at);
        EXPECT_EQ(Object("Hints/Hint")->activeSelf(), c.shown) << c.at.x << ", " << c.at.y;
    }
    PutPlayer({10, 0});
    // The player is still at (10, 0), inside the zone, so only the loss of control can hide the
    // hint.
    Get<game::Player_Movement>("Player")->HasPlayerControl = false;
    Frames(1);
    EXPECT_FALSE(Object("Hints/Hint")->activeSelf()) << "hidden while a camera sequence holds the player";
}

TEST_F(LevelPieces, TheTitleHoldsThenFadesInGameTimeAndSwitchesOff) {
    auto* label = Get<engine::ui::Text>("Hints/Title");
    auto* name = Get<engine::ui::Text>("Hints/Title/Name");
    Seconds(0.9f);
    EXPECT_NEAR(label->color.a, 128.0f / 255, 1e-4) << "its own alpha while shown";
    EXPECT_FLOAT_EQ(name->color.a, 1.0f);
    Seconds(0.35f);  // 1.25 s: half-way through the fade
    EXPECT_NEAR(name->color.a, 0.5f, 0.05f);
    // The fade multiplies each text's own alpha: half of 128/255 is about 0.25 here, while the
    // name goes from 1 to 0.5.
    EXPECT_NEAR(label->color.a, 0.25f, 0.03f);
    engine::Time::timeScale = 0;
    Seconds(2);
    EXPECT_TRUE(Object("Hints/Title")->activeSelf()) << "a paused game holds the title";
    engine::Time::timeScale = 1;
    // Game time is now 0.9 + 0.35 + 0.3 = 1.55 s. The two seconds spent at time scale 0 do not
    // count, or the title would have gone during the pause.
    Seconds(0.3f);
    EXPECT_FALSE(Object("Hints/Title")->activeSelf());
}

TEST_F(LevelPieces, TheLaneSendsABulletEveryIntervalAlongItsDirection) {
    Seconds(0.2f);
    EXPECT_TRUE(Bullets().empty()) << "the first comes after the phase";
    Seconds(0.1f);
    ASSERT_EQ(Bullets().size(), 1u);
    auto* bullet = Bullets()[0]->GetComponent<game::turretBullet>();
    // The lane has to hand each bullet the player's managers, since the bullet is created at run
    // time and has no scene references of its own.
    EXPECT_EQ(bullet->bulletManager.get(), Get<game::BulletManager>("Player"));
    EXPECT_EQ(bullet->livesManager.get(), Get<game::LivesManager>("Player"));
    Frames(1);
    const engine::Vec2 v = Bullets()[0]->GetComponent<engine::Rigidbody2D>()->velocity();
    EXPECT_NEAR(v.x, 0, 1e-3);
    EXPECT_NEAR(v.y, -6, 1e-3) << "the speed along the direction made unit length";
    Seconds(0.5f);
    EXPECT_EQ(Bullets().size(), 2u);
    // At this interval more than three bullets have been sent by now, so a count of at most three
    // shows that the earlier ones were removed.
    Seconds(2);  // the wall below ends them
    EXPECT_LE(Bullets().size(), 3u);
}

TEST_F(LevelPieces, ALaneBulletHurtsThePlayerLikeATurretBullet) {
    // This spot lies in the lane's path. The first bullet leaves within 0.3 s, so one second is
    // enough for it to arrive, and its damage must outweigh the regeneration of that second.
    PutPlayer({-8, 1});
    auto* lives = Get<game::LivesManager>("Player");
    const float before = lives->currentLives;
    Seconds(1.0f);
    EXPECT_LT(lives->currentLives, before);
}

TEST_F(LevelPieces, TheBossRoomCompanionStartsTheBossFightAndCountsOnceWhenItsRoomWakes) {
    auto* manager = Get<game::CombatRaumManager>("RoomManager");
    Frames(2);
    EXPECT_EQ(manager->enemyCounter, 0);
    EXPECT_FALSE(manager->isBossFight);
    Object("BossRoom")->SetActive(true);
    // No frame runs between SetActive and this check, so the counting has to happen during the
    // activation itself.
    EXPECT_EQ(manager->enemyCounter, 1) << "at once, as the room's enemies wake";
    EXPECT_TRUE(manager->isBossFight);
    Frames(2);
    EXPECT_EQ(manager->enemyCounter, 1);
    // Switching the room off and on wakes it a second time. A second count would leave the manager
    // with an enemy that does not exist, so the counter must stay at 1.
    Object("BossRoom")->SetActive(false);
    Object("BossRoom")->SetActive(true);
    Frames(2);
    EXPECT_EQ(manager->enemyCounter, 1);
}

}  // namespace
