#include <vector>

#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Animator.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/enemies/EnemyLives.h"
#include "game/enemies/PlayerBullet.h"
#include "game/player/HealthPickup.h"
#include "game/player/LivesManager.h"
#include "game/rooms/CombatRaumManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::EnemyAiMovement;
using game::EnemyLives;

namespace {

// The field of the bomb bug tests with a waiting turret (health two levels below its top
// object) and a waiting sniper, both inactive until a test wakes them.
class EnemyHealth : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Enemies1Field.json");
        room = Get<game::CombatRaumManager>("RoomManager");
        Get<game::LivesManager>("Player")->healthRegenerationAmount = 0;
        Frames(1);
    }
    EnemyLives* Bug(Vec2 at, float health) {
        engine::GameObject* o = world->Instantiate("BombBug", at);
        o->GetComponent<EnemyAiMovement>()->Player = &Object("Player")->transform();
        room->BombSpawned();
        auto* lives = o->GetComponent<EnemyLives>();
        lives->myLives = health;
        return lives;
    }
    // Wakes the turret or the sniper; it counts itself into the room.
    EnemyLives* Wake(const std::string& enemy) {
        Object(enemy)->SetActive(true);
        Frames(1);
        return Object(enemy)->GetComponentInChildren<EnemyLives>();
    }
    size_t Pickups() const { return world->FindAll<game::HealthPickup>().size(); }

    game::CombatRaumManager* room = nullptr;
};

}  // namespace

TEST_F(EnemyHealth, DamageEqualToTheRemainingHealthKills) {
    struct Case {
        std::vector<float> hits;
        bool dead;
    };
    for (const Case& c : {Case{{10, 20}, true}, Case{{30}, true}, Case{{10, 19.5f}, false}, Case{{31}, true}}) {
        EnemyLives* lives = Bug({8, -6}, 30);
        const int bombs = room->bombCounter;
        for (float h : c.hits) lives->DamageEnemy(h);
        EXPECT_EQ(room->bombCounter, c.dead ? bombs - 1 : bombs) << c.hits.size() << " hits, " << c.hits.back();
        EXPECT_EQ(lives->bombScript->animator->currentState(), c.dead ? "Spider_Boom" : "Spider_Hit");
    }
}

TEST_F(EnemyHealth, DeadBugHitAgainShowsTheHitAndBlowsUpAgainButIsCountedOnce) {
    // Next to the player, so both blow-ups can reach it.
    EnemyLives* lives = Bug({-3.8f, 0}, 25);
    lives->bombScript->enemyActive = false;
    room->BombSpawned();  // a second bug elsewhere keeps the room from clearing
    auto* player = Get<game::LivesManager>("Player");
    const float health = player->currentLives, blast = lives->bombScript->bombEenemyDamage;

    lives->DamageEnemy(25);
    EXPECT_EQ(room->bombCounter, 1);
    EXPECT_EQ(lives->bombScript->animator->currentState(), "Spider_Boom");
    Seconds(0.05f);
    lives->DamageEnemy(10);
    EXPECT_FLOAT_EQ(lives->myLives, -10);
    EXPECT_EQ(lives->bombScript->animator->currentState(), "Spider_Hit") << "the hit replaces the boom";
    EXPECT_EQ(room->bombCounter, 1) << "the death is reported once";

    Seconds(1);  // the bug is gone by now
    EXPECT_EQ(Plays("BombExplosion"), 2) << "each blow-up that outlives its blast time sounds";
    EXPECT_FLOAT_EQ(player->currentLives, health - blast) << "the player is hurt once";
    EXPECT_EQ(Pickups(), 0u) << "bugs leave no pickup";
}

TEST_F(EnemyHealth, TurretOrSniperDeathDropsOnePickupAndRemovesTheEnemy) {
    struct Case {
        const char* enemy;
        const char* hitState;
    };
    for (const Case& c : {Case{"Turret", "Turret_Hit"}, Case{"Sniper", "Hit"}}) {
        SCOPED_TRACE(c.enemy);
        EnemyLives* lives = Wake(c.enemy);
        ASSERT_NE(lives, nullptr);
        EXPECT_EQ(room->enemyCounter, 1);
        Object(c.enemy)->SetActive(false);  // switched off and on again it is still one enemy
        Frames(1);
        Object(c.enemy)->SetActive(true);
        Frames(1);
        EXPECT_EQ(room->enemyCounter, 1);
        auto* animator = Object(c.enemy)->GetComponentInChildren<engine::Animator>();
        engine::Ref<engine::GameObject> top = Object(c.enemy);

        // Where the health sits, not where the enemy's top object is: a turret's hitbox may
        // stand off its centre.
        if (lives->gameObject().parent()) lives->gameObject().parent()->transform().SetLocalPosition({0.6f, -0.4f});

        lives->DamageEnemy(20);
        EXPECT_EQ(animator->currentState(), c.hitState);
        EXPECT_EQ(Pickups(), 0u);
        const Vec2 at = lives->transform().position();
        lives->DamageEnemy(10);
        EXPECT_EQ(room->enemyCounter, 0);
        Frames(1);
        EXPECT_FALSE(top) << "the whole enemy goes";
        auto pickups = world->FindAll<game::HealthPickup>();
        ASSERT_EQ(pickups.size(), 1u);
        EXPECT_LT(Vec2::Distance(pickups[0]->transform().position(), at), 1e-4f) << "where its health sat";
        engine::Destroy(&pickups[0]->gameObject());
        Frames(1);
    }
    Seconds(room->waitTimeAfterEnemyDeath + 0.1f);
    EXPECT_EQ(Plays("RoomFinished"), 2) << "each death left both counts at zero";
}

// Its hit animation must not make one projectile count twice, even when the animation
// rescales the hitbox while the shot is still in it.
TEST_F(EnemyHealth, OneProjectileHitCountsOnce) {
    struct Case {
        const char* enemy;
        const char* hitboxUnder;  // moved under the animated object, or left as authored
    };
    for (const Case& c : {Case{"Turret", nullptr}, Case{"Sniper", nullptr}, Case{"Turret", "Turret/Body"}}) {
        SCOPED_TRACE(testing::Message() << c.enemy << (c.hitboxUnder ? " with its hitbox under the body" : ""));
        TearDown();
        SetUp();
        EnemyLives* lives = Wake(c.enemy);
        if (c.hitboxUnder) lives->gameObject().SetParent(Object(c.hitboxUnder));
        Frames(1);
        const float start = lives->myLives;
        engine::GameObject* shot = world->Instantiate("PlayerProjectile", lives->transform().position() + Vec2{-3, 0});
        shot->GetComponent<engine::Rigidbody2D>()->SetVelocity({16, 0});
        const float damage = shot->GetComponent<game::PlayerBullet>()->damage;
        Seconds(0.6f);
        EXPECT_FLOAT_EQ(lives->myLives, start - damage);
    }
}
