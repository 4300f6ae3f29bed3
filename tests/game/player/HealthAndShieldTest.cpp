#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Text.h"
#include "game/player/BulletManager.h"
#include "game/player/HealthBarManager.h"
#include "game/player/LivesManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::BulletManager;
using game::LivesManager;

namespace {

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
        b->SetActive(false);
        b->layer = 9;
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
    lives->startLives = 200;
    struct Case {
        float health;
        const char* text;
    };
    for (const Case& c : {Case{100, "100"}, Case{99.5f, "99.5"}, Case{100.5f, "100.5"}, Case{-3.25f, "-3.2"}}) {
        lives->currentLives = c.health;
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
    Frames(5);
    EXPECT_GT(lives->currentLives, 0) << "regeneration goes on";
    EXPECT_TRUE(DeathShown()) << "the death screen stays";
}

TEST_F(PlayerHealth, ReviveRestoresFullHealthAndTimeScale) {
    lives->ChangePlayerLives(-500);
    engine::Time::timeScale = 0;
    lives->Revive_Player();
    EXPECT_FLOAT_EQ(lives->currentLives, lives->startLives);
    EXPECT_FALSE(DeathShown());
    EXPECT_FLOAT_EQ(engine::Time::timeScale, 1);
}

TEST_F(PlayerHealth, RegenerationFollowsTheDifficultyFromTheNextFrame) {
    lives->currentLives = 50;
    struct Case {
        int stored;
        float rate;
    };
    const float sceneRate = lives->healthRegenerationAmount;
    for (const Case& c : {Case{0, sceneRate}, Case{4, sceneRate}, Case{1, lives->simplehealthRegenerationAmount},
                          Case{3, lives->nightmarehealthRegenerationAmount}}) {
        engine::PlayerPrefs::SetInt("Difficulty", c.stored);
        Frames(1);  // reads the new difficulty after this frame's regeneration
        const float before = lives->currentLives;
        Frames(60);
        EXPECT_NEAR(lives->currentLives - before, c.rate, 0.01f) << "difficulty " << c.stored;
    }
}

TEST_F(PlayerHealth, PausedGameRegeneratesNothingAndHoldsTheShieldWait) {
    lives->currentLives = 50;
    bullets->OnShootButtonClicked();
    engine::Time::timeScale = 0;
    const float health = lives->currentLives;
    Seconds(bullets->PewPewRespawnTime * 3);
    EXPECT_FLOAT_EQ(lives->currentLives, health);
    EXPECT_FALSE(bullets->hasShield);
    engine::Time::timeScale = 1;
    Seconds(bullets->PewPewRespawnTime + 0.1f);
    EXPECT_TRUE(bullets->hasShield);
}

TEST_F(PlayerHealth, EnemyBulletOnTheBodyHurtsButOnTheShieldDoesNot) {
    engine::PlayerPrefs::SetInt("Difficulty", 3);
    lives->nightmarehealthRegenerationAmount = 0;  // only the hits move the number
    Frames(1);
    // The shield faces (-1, 0) at the start: a bullet from the right reaches the body.
    engine::Ref<engine::GameObject> bullet = ShootBulletAt(Object("Player")->transform().position());
    const float before = lives->currentLives;
    Seconds(0.5f);
    EXPECT_FALSE(bullet) << "the bullet is destroyed on contact";
    EXPECT_NEAR(lives->currentLives, before - lives->nightmaredamageFromTurretBullet, 0.2f);
    EXPECT_EQ(Plays("PlayerDamage"), 1);

    const float afterBody = lives->currentLives;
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
    EXPECT_EQ(Plays("ShieldRegen"), 1);
    bullets->OnShootButtonClicked();
    EXPECT_EQ(Plays("ShieldRegen"), 1) << "no shield, no shot";
    EXPECT_EQ(Object("Player")->children().size(), 2u) << "shield and one projectile";
    Seconds(bullets->PewPewRespawnTime + 0.05f);
    EXPECT_TRUE(ShieldUp());
    EXPECT_TRUE(bullets->hasShield);
}

TEST_F(PlayerHealth, ShieldCostCanKill) {
    lives->currentLives = bullets->schildEnergyCost;
    bullets->OnShootButtonClicked();
    EXPECT_LE(lives->currentLives, 0);
    EXPECT_TRUE(DeathShown());
    EXPECT_EQ(Plays("PlayerDamage"), 0);
    Seconds(bullets->PewPewRespawnTime + 0.05f);
    EXPECT_TRUE(bullets->hasShield) << "the wait still runs";
}

TEST_F(PlayerHealth, SecondBreakPaysAgainAndTheEarlierWaitRaisesTheShield) {
    const float cost = bullets->schildEnergyCost;
    bullets->DestroyShield();
    bullets->StartNewShieldCorutine();
    Seconds(bullets->PewPewRespawnTime / 2);
    const float mid = lives->currentLives;
    bullets->DestroyShield();
    bullets->StartNewShieldCorutine();
    EXPECT_NEAR(lives->currentLives, mid - cost, 1e-4);
    Seconds(bullets->PewPewRespawnTime / 2 + 0.05f);
    EXPECT_TRUE(bullets->hasShield) << "the first wait ends first";
}

TEST_F(PlayerHealth, FirstLevelModeSpendsTheShieldForGood) {
    bullets->isInFirstLevelWithoutShield = true;
    const float before = lives->currentLives;
    bullets->OnShootButtonClicked();
    Seconds(bullets->PewPewRespawnTime * 2);
    EXPECT_FALSE(bullets->hasShield);
    EXPECT_GE(lives->currentLives, before) << "no cost";
    bullets->ActivateShieldInFirstLevel();
    EXPECT_TRUE(ShieldUp());
    EXPECT_FALSE(bullets->isInFirstLevelWithoutShield);
}

TEST_F(PlayerHealth, PlayerBarFollowsHealthUnclamped) {
    lives->currentLives = -20;
    lives->ChangePlayerLives(0);
    engine::Time::timeScale = 0;
    Frames(1);
    EXPECT_NEAR(Object("PlayerUI/HealthBar")->transform().localScale().x, -0.2f, 1e-4);
}
