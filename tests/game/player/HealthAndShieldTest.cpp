/*
 * Checks the player's health and shield against a loaded scene, with LivesManager and
 * BulletManager on the same player. Damage, healing and the shield's cost all move currentLives,
 * and reaching zero shows the death screen; firing spends the shield, pays the cost and starts a
 * wait that raises it again. Health also regenerates every frame at a rate chosen by the stored
 * difficulty. For that reason the tests compare before any frame runs, allow a tolerance, stop
 * time or set the rate to zero.
 */
#include <cmath>

#include "engine/Reflection.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Text.h"
#include "game/flow/DiedMenu.h"
#include "game/player/BulletManager.h"
#include "game/player/HealthBarManager.h"
#include "game/player/LivesManager.h"
#include "game/player/PlayerShoot.h"
#include "game/player/Player_Movement.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::BulletManager;
using game::LivesManager;

namespace {

// The two pointers belong to the loaded scene. Tests that need a fresh scene for each case call
// TearDown and SetUp themselves, and SetUp fetches the pointers again, so copies made before that
// call must not be used.
class PlayerHealth : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("PlayerField.json");
        lives = Get<LivesManager>("Player");
        bullets = Get<BulletManager>("Player");
        Frames(1);
    }
    bool DeathShown() const { return Object("DiedMenu/DiedPanel")->activeSelf(); }
    bool ShieldUp() const { return Object("Player/Shield")->activeSelf(); }
    // An enemy bullet on layer 9 flying at the given point from the right.
    engine::GameObject* ShootBulletAt(Vec2 target) {
        engine::GameObject* b = world->CreateObject("Bullet");
        // Kept inactive while it is put together, so that it wakes with its layer, place, mass and
        // radius already set.
        b->SetActive(false);
        b->layer = 9;
        // Three units at speed 20 take 0.15 s, well within the time the tests wait for a hit.
        b->transform().SetPosition(target + Vec2{3, 0});
        b->AddComponent<engine::Rigidbody2D>()->mass = 0.05f;
        b->AddComponent<engine::CircleCollider>()->radius = 0.1f;
        b->SetActive(true);
        b->GetComponent<engine::Rigidbody2D>()->SetVelocity({-20, 0});
        return b;
    }

    LivesManager* lives = nullptr;
    BulletManager* bullets = nullptr;
};

}  // namespace

TEST_F(PlayerHealth, NumberTextUsesNoDecimalsOnlyAtExactlyOneHundred) {
    // Raises the cap so that 100.5 is not cut down to the full health before it is shown.
    lives->startLives = 200;
    struct Case {
        float health;
        const char* text;
    };
    // The value -3.25 is exact in binary, so one decimal is a tie, and it goes to the even digit:
    // -3.2, not -3.3.
    for (const Case& c : {Case{100, "100"}, Case{99.5f, "99.5"}, Case{100.5f, "100.5"}, Case{-3.25f, "-3.2"}}) {
        lives->currentLives = c.health;
        // A change of zero leaves the health alone but still rewrites the label.
        lives->ChangePlayerLives(0);
        EXPECT_EQ(Get<engine::ui::Text>("PlayerUI/HealthText")->text, c.text) << c.health;
    }
}

TEST_F(PlayerHealth, HealingIsCappedAndDamageToZeroShowsTheDeathScreen) {
    lives->ChangePlayerLives(50);
    EXPECT_FLOAT_EQ(lives->currentLives, lives->startLives);
    EXPECT_EQ(Plays("PlayerDamage"), 0);
    lives->ChangePlayerLives(-lives->currentLives);
    EXPECT_FLOAT_EQ(lives->currentLives, 0);
    EXPECT_TRUE(DeathShown());
    EXPECT_EQ(Plays("PlayerDamage"), 1);
    // Regeneration lifts the health above zero again within these frames, but that alone must not
    // take the death screen away.
    Frames(5);
    EXPECT_GT(lives->currentLives, 0) << "regeneration goes on";
    EXPECT_TRUE(DeathShown()) << "the death screen stays";
}

// The health number is only a display: without its label the player still takes damage, dies
// and regenerates, and nothing is reported.
TEST_F(PlayerHealth, WithoutAHealthLabelThePlayerStillDies) {
    world->Destroy(Object("PlayerUI/HealthText"));
    Frames(1);
    // The reference turns false once its label is destroyed, which is the state this test needs.
    ASSERT_FALSE(lives->livesCounter);
    lives->ChangePlayerLives(-30);
    EXPECT_NEAR(lives->currentLives, lives->startLives - 30, 0.1f);
    lives->ChangePlayerLives(-lives->currentLives);
    EXPECT_TRUE(DeathShown());
    Frames(3);
    EXPECT_GT(lives->currentLives, 0) << "regeneration runs";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// No death screen to show: the death is still a death, and the log says so once per death,
// not on every frame's change while dead. A revive still restarts time.
TEST_F(PlayerHealth, AMissingDeathScreenIsReportedOncePerDeath) {
    // Covers both ways the screen can be missing: no menu object at all, and a menu whose panel
    // reference is empty. Each has its own message.
    for (const bool menuPresent : {false, true}) {
        SCOPED_TRACE(menuPresent ? "DiedMenu without its panel" : "no DiedMenu");
        TearDown();
        SetUp();
        errors.clear();
        if (menuPresent) Get<game::DiedMenu>("DiedMenu")->DiedPanel = nullptr;
        else world->Destroy(Object("DiedMenu"));
        Frames(1);
        // Ends at -5 rather than 0, so the slow regeneration of the next ten frames does not bring
        // the player back to life and start a second death.
        lives->ChangePlayerLives(-lives->currentLives - 5);
        Frames(10);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("LivesManager on 'Player'"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(menuPresent ? "has no DiedPanel" : "no DiedMenu"), std::string::npos) << errors[0];

        lives->ChangePlayerLives(10);  // alive again, then dead again: a second death
        // Health goes from about -5 to about 5 and then to about -15, with no frame between the
        // calls. Rising above zero is what arms the report again.
        lives->ChangePlayerLives(-20);
        Frames(2);
        EXPECT_EQ(errors.size(), 2u);

        // Time is stopped by hand because there is no death screen here to do it, and the revive
        // has to set it back to 1.
        engine::Time::timeScale = 0;
        lives->Revive_Player();
        EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
        EXPECT_FLOAT_EQ(lives->currentLives, lives->startLives);
        EXPECT_EQ(errors.size(), 2u);
    }
}

TEST_F(PlayerHealth, ReviveRestoresFullHealthAndTimeScale) {
    // Far more damage than the player has health, so the revive must set the full value rather
    // than add to what is left.
    lives->ChangePlayerLives(-500);
    engine::Time::timeScale = 0;
    lives->Revive_Player();
    EXPECT_FLOAT_EQ(lives->currentLives, lives->startLives);
    EXPECT_FALSE(DeathShown());
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(PlayerHealth, RegenerationFollowsTheDifficultyFromTheNextFrame) {
    // Leaves room below the cap, which would otherwise hide the gain.
    lives->currentLives = 50;
    struct Case {
        int stored;
        float rate;
    };
    const float sceneRate = lives->healthRegenerationAmount;
    // The values 0 and 4 choose no rate of their own, so they come first, while the scene's rate
    // is still in force.
    for (const Case& c : {Case{0, sceneRate}, Case{4, sceneRate}, Case{1, lives->simplehealthRegenerationAmount},
                          Case{3, lives->nightmarehealthRegenerationAmount}}) {
        engine::PlayerPrefs::SetInt("Difficulty", c.stored);
        Frames(1);  // reads the new difficulty after this frame's regeneration
        const float before = lives->currentLives;
        // Sixty frames make one second, so the gain equals the rate per second.
        Frames(60);
        EXPECT_NEAR(lives->currentLives - before, c.rate, 0.01f) << "difficulty " << c.stored;
    }
}

TEST_F(PlayerHealth, ADifficultyChangeRegeneratesAtTheOldRateForTheFrameItIsSeenIn) {
    lives->currentLives = 50;
    lives->simplehealthRegenerationAmount = 2;
    lives->normalhealthRegenerationAmount = 5;
    lives->nightmarehealthRegenerationAmount = 9;
    const float sceneRate = lives->healthRegenerationAmount;
    struct Case {
        int stored;
        float oldRate, newRate;
    };
    // The cases form a chain and depend on their order: the old rate of each is the new rate of
    // the one before. On the change from 2 to 9 the first frame gains 2/60, about 0.033, and the
    // next 9/60 = 0.15.
    for (const Case& c : {Case{1, sceneRate, 2}, Case{3, 2, 9}, Case{2, 9, 5}}) {
        engine::PlayerPrefs::SetInt("Difficulty", c.stored);
        float before = lives->currentLives;
        Frames(1);
        EXPECT_NEAR(lives->currentLives - before, c.oldRate * kFrame, 1e-4f) << "frame of the change to " << c.stored;
        before = lives->currentLives;
        Frames(1);
        EXPECT_NEAR(lives->currentLives - before, c.newRate * kFrame, 1e-4f) << "frame after the change to " << c.stored;
    }
}

TEST_F(PlayerHealth, ShotLeavesFromTheShieldsPoseAtTheShootingSpeed) {
    // All three have length 1 (0.28² + 0.96² = 1), so look times ShootSpeed is a velocity of
    // exactly that speed.
    for (const Vec2 look : {Vec2{-1, 0}, Vec2{0.6f, 0.8f}, Vec2{0.28f, -0.96f}}) {
        SCOPED_TRACE(testing::Message() << "looking " << look.x << ", " << look.y);
        TearDown();
        SetUp();
        // Face the direction the way the movement does, then fire before anything steps.
        Get<game::Player_Movement>("Player")->lookDir = look;
        // At rotation 0 the character faces up, hence the 90 degrees: looking along (-1, 0) is 180
        // - 90 = 90.
        Object("Player")->transform().SetRotation(std::atan2(look.y, look.x) * engine::kRad2Deg - 90);
        Object("Player")->transform().SetPosition({1.5f, -2});
        const engine::Transform& shield = Object("Player/Shield")->transform();
        // The pose is copied before firing, because the shot spends the shield.
        const Vec2 at = shield.position();
        const float rotation = shield.rotation();
        bullets->OnShootButtonClicked();
        // Child 0 is the shield, so a new projectile becomes child 1.
        engine::GameObject* shot = Object("Player")->Child(1);
        ASSERT_NE(shot, nullptr);
        EXPECT_LT(Vec2::Distance(shot->transform().position(), at), 1e-4f) << "from the shield, not the player's centre";
        EXPECT_NEAR(shot->transform().rotation(), rotation, 1e-3f);
        const Vec2 v = shot->GetComponent<engine::Rigidbody2D>()->velocity();
        EXPECT_LT(Vec2::Distance(v, look * bullets->ShootSpeed), 1e-3f);
    }
}

TEST_F(PlayerHealth, AShotThatTouchesNothingGoesAfterItsLifetime) {
    for (const float authored : {0.0f, 1.2f}) {  // 0: the template's own
        engine::GameObject* copy = world->Instantiate("PlayerProjectile", {0, 200});  // out past the walls
        // The Ref turns false when the object is destroyed, while the plain pointer would be left
        // dangling.
        engine::Ref<engine::GameObject> shot = copy;
        auto* shoot = copy->GetComponent<game::PlayerShoot>();
        if (authored > 0) engine::WriteField(*shoot, "lifetime", authored);
        const float lifetime = engine::ReadField(*shoot, "lifetime").get<float>();
        SCOPED_TRACE(testing::Message() << "lifetime " << lifetime);
        ASSERT_GT(lifetime, 0.5f);
        copy->GetComponent<engine::Rigidbody2D>()->SetVelocity({0, 5});
        // Looks just before and just after the end: with a lifetime of 1.2 s the shot is there at
        // 1.1 s and gone at 1.25 s.
        Seconds(lifetime - 0.1f);
        EXPECT_TRUE(shot);
        Seconds(0.15f);
        EXPECT_FALSE(shot);
    }
}

TEST_F(PlayerHealth, PausedGameRegeneratesNothingAndHoldsTheShieldWait) {
    lives->currentLives = 50;
    bullets->OnShootButtonClicked();
    engine::Time::timeScale = 0;
    // Read after the shot, so the shield's cost is already paid and any later difference would be
    // regeneration.
    const float health = lives->currentLives;
    Seconds(bullets->PewPewRespawnTime * 3);
    EXPECT_FLOAT_EQ(lives->currentLives, health);
    EXPECT_FALSE(bullets->hasShield);
    engine::Time::timeScale = 1;
    // The wait has not moved during the pause, so a whole respawn time is still needed.
    Seconds(bullets->PewPewRespawnTime + 0.1f);
    EXPECT_TRUE(bullets->hasShield);
}

TEST_F(PlayerHealth, EnemyBulletOnTheBodyHurtsButOnTheShieldDoesNot) {
    engine::PlayerPrefs::SetInt("Difficulty", 3);
    lives->nightmarehealthRegenerationAmount = 0;  // only the hits move the number
    // The difficulty is picked up during a frame, so this one must run before the health is noted.
    Frames(1);
    // The shield faces (-1, 0) at the start: a bullet from the right reaches the body.
    engine::Ref<engine::GameObject> bullet = ShootBulletAt(Object("Player")->transform().position());
    const float before = lives->currentLives;
    Seconds(0.5f);
    EXPECT_FALSE(bullet) << "the bullet is destroyed on contact";
    EXPECT_NEAR(lives->currentLives, before - lives->nightmaredamageFromTurretBullet, 0.2f);
    EXPECT_EQ(Plays("PlayerDamage"), 1);

    const float afterBody = lives->currentLives;
    // The helper adds 3 to x, so an offset of -6 puts the bullet 3 units to the left of the
    // shield, on the side the shield covers.
    engine::GameObject* b2 = ShootBulletAt(Object("Player/Shield")->transform().position() + Vec2{-6, 0});
    b2->GetComponent<engine::Rigidbody2D>()->SetVelocity({20, 0});  // from the left, into the shield
    Seconds(0.6f);
    EXPECT_NEAR(lives->currentLives, afterBody, 0.2f) << "only the player's body takes bullet damage";
}

TEST_F(PlayerHealth, FiringSpendsTheShieldSilentlyAndItGrowsBack) {
    const float before = lives->currentLives;
    bullets->OnShootButtonClicked();
    EXPECT_FALSE(ShieldUp());
    EXPECT_FALSE(bullets->hasShield);
    EXPECT_NEAR(lives->currentLives, before - bullets->schildEnergyCost, 1e-4);
    EXPECT_EQ(Plays("PlayerDamage"), 0) << "the shield cost is silent";
    // Counted straight after the shot: the sound belongs to the start of the wait, not to its end.
    EXPECT_EQ(Plays("ShieldRegen"), 1);
    bullets->OnShootButtonClicked();
    EXPECT_EQ(Plays("ShieldRegen"), 1) << "no shield, no shot";
    EXPECT_EQ(Object("Player")->children().size(), 2u) << "shield and one projectile";
    Seconds(bullets->PewPewRespawnTime + 0.05f);
    EXPECT_TRUE(ShieldUp());
    EXPECT_TRUE(bullets->hasShield);
}

TEST_F(PlayerHealth, ShieldCostCanKill) {
    // The cost takes the health to exactly zero, and zero already counts as dead.
    lives->currentLives = bullets->schildEnergyCost;
    bullets->OnShootButtonClicked();
    EXPECT_LE(lives->currentLives, 0);
    EXPECT_TRUE(DeathShown());
    EXPECT_EQ(Plays("PlayerDamage"), 0);
    Seconds(bullets->PewPewRespawnTime + 0.05f);
    EXPECT_TRUE(bullets->hasShield) << "the wait still runs";
}

// With a respawn time T the breaks come at 0 and T/2, so the waits end at T and 1.5T. The check at
// T + 0.05 finds the shield up, which means a new break does not cancel the earlier wait.
TEST_F(PlayerHealth, SecondBreakPaysAgainAndTheEarlierWaitRaisesTheShield) {
    const float cost = bullets->schildEnergyCost;
    bullets->DestroyShield();
    bullets->StartNewShieldCorutine();
    Seconds(bullets->PewPewRespawnTime / 2);
    // Noted again here because regeneration has moved the health during the first half.
    const float mid = lives->currentLives;
    bullets->DestroyShield();
    bullets->StartNewShieldCorutine();
    EXPECT_NEAR(lives->currentLives, mid - cost, 1e-4);
    Seconds(bullets->PewPewRespawnTime / 2 + 0.05f);
    EXPECT_TRUE(bullets->hasShield) << "the first wait ends first";
}

TEST_F(PlayerHealth, FirstLevelModeSpendsTheShieldForGood) {
    bullets->isInFirstLevelWithoutShield = true;
    lives->currentLives = 50;
    lives->healthRegenerationAmount = 0;  // nothing may hide a cost
    const float before = lives->currentLives;
    bullets->OnShootButtonClicked();
    // Four respawn times, so a wait that was started by mistake would have ended.
    Seconds(bullets->PewPewRespawnTime * 4);
    EXPECT_FALSE(bullets->hasShield);
    EXPECT_FALSE(ShieldUp()) << "it does not come back";
    EXPECT_FLOAT_EQ(lives->currentLives, before) << "no cost";
    bullets->ActivateShieldInFirstLevel();
    EXPECT_TRUE(ShieldUp());
    EXPECT_FALSE(bullets->isInFirstLevelWithoutShield);
}

TEST_F(PlayerHealth, PlayerBarFollowsHealthUnclamped) {
    lives->currentLives = -20;
    lives->ChangePlayerLives(0);
    // Stops regeneration, so the frame that updates the bar still sees -20. The bar's scale then
    // goes negative, -20/100 = -0.2, instead of stopping at zero.
    engine::Time::timeScale = 0;
    Frames(1);
    EXPECT_NEAR(Object("PlayerUI/HealthBar")->transform().localScale().x, -0.2f, 1e-4);
}
