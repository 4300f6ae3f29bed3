#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/Reflection.h"
#include "engine/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/enemies/EnemyLives.h"
#include "game/enemies/Static_Turret_Enemy.h"
#include "game/enemies/turretBullet.h"
#include "game/player/BulletManager.h"
#include "game/player/HealthPickup.h"
#include "game/player/LivesManager.h"
#include "game/rooms/CombatRaumManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::Static_Turret_Enemy;

namespace {

// One fired bullet as first seen at the end of its frame.
struct TurretShot {
    long long frame;
    engine::Ref<engine::GameObject> object;
    Vec2 spawn;
};

class Turret : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Enemies2Field.json");
        Frames(1);
    }
    Static_Turret_Enemy* Wake(const std::string& path, float inactiveTime, float cooldown) {
        auto* t = Get<Static_Turret_Enemy>(path);
        t->inactiveTime = inactiveTime;
        t->shootCooldown = cooldown;
        Object(path)->SetActive(true);
        return t;
    }
    // Steps frame by frame, noting every bullet that appears.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            for (auto* b : world->FindAll<game::turretBullet>()) {
                const engine::Handle h = b->gameObject().handle();
                if (!seen.insert({h.index, h.generation}).second) continue;
                shots.push_back({world->frameNumber(), &b->gameObject(), b->transform().position()});
            }
        }
    }
    // Frames in which new bullets appeared, each once.
    std::vector<long long> VolleyFrames() const {
        std::vector<long long> out;
        for (const TurretShot& s : shots)
            if (out.empty() || out.back() != s.frame) out.push_back(s.frame);
        return out;
    }

    std::set<std::pair<uint32_t, uint32_t>> seen;
    std::vector<TurretShot> shots;
};

}  // namespace

TEST_F(Turret, CountsItselfInAndFiresFirstAfterStartUpPlusMoreThanOneCooldown) {
    const float inactive = 0.5f, cooldown = 1.0f;
    auto* turret = Wake("Turret", inactive, cooldown);
    const long long woke = world->frameNumber();
    EXPECT_EQ(Get<game::CombatRaumManager>("RoomManager")->enemyCounter, 1);
    EXPECT_FLOAT_EQ(turret->currentCooldown, cooldown);
    EXPECT_EQ(Get<engine::Animator>("Turret/Body")->currentState(), "Turret_Spawn");
    Run(8);
    EXPECT_EQ(Get<engine::Animator>("Turret/Body")->currentState(), "Turret_Blink") << "0.1 s after waking";

    Run(static_cast<int>(4 / kFrame));
    const auto volleys = VolleyFrames();
    ASSERT_GE(volleys.size(), 3u);
    const float first = (volleys[0] - woke) * kFrame;
    EXPECT_GT(first, inactive + cooldown);
    EXPECT_LE(first, inactive + cooldown + 3 * kFrame);
    for (size_t i = 1; i < volleys.size(); ++i) {
        const float gap = (volleys[i] - volleys[i - 1]) * kFrame;
        EXPECT_GT(gap, cooldown) << "volley " << i;
        EXPECT_LE(gap, cooldown + 2.5f * kFrame) << "volley " << i;
    }
    EXPECT_EQ(shots.size(), 2 * volleys.size()) << "one bullet per muzzle";
    // Out through the muzzles, one each side, at the speed one step's force gives.
    Frames(3);
    const TurretShot& a = shots[shots.size() - 2];
    const TurretShot& b = shots[shots.size() - 1];
    ASSERT_TRUE(a.object && b.object);
    const float speed = turret->bulletSpeed * engine::Time::fixedDeltaTime / a.object->GetComponent<engine::Rigidbody2D>()->mass;
    const Vec2 va = a.object->GetComponent<engine::Rigidbody2D>()->velocity();
    const Vec2 vb = b.object->GetComponent<engine::Rigidbody2D>()->velocity();
    EXPECT_NEAR(va.x, speed, 1e-3);
    EXPECT_NEAR(vb.x, -speed, 1e-3);
    EXPECT_NEAR(va.y, 0, 1e-4);
    EXPECT_EQ(a.spawn.x > 0, true) << "the first bullet leaves from the first muzzle";
}

TEST_F(Turret, ZeroCooldownFiresEverySecondFrame) {
    Wake("Turret", 0, 0);
    Run(30);
    const auto volleys = VolleyFrames();
    ASSERT_GE(volleys.size(), 10u);
    for (size_t i = 1; i < volleys.size(); ++i) EXPECT_EQ(volleys[i] - volleys[i - 1], 2) << "volley " << i;
}

TEST_F(Turret, MuzzleOnTheCentreGivesItsBulletNoPush) {
    Wake("BareTurret", 0, 1);
    // 1.2 s with a cooldown of 1 s holds exactly one volley; a second would come after 2 s.
    Run(static_cast<int>(1.2f / kFrame));
    ASSERT_EQ(shots.size(), 2u);
    Frames(3);
    ASSERT_TRUE(shots[0].object && shots[1].object);
    // The push points from the turret's centre to the muzzle; with the muzzle on the centre there
    // is no direction, and the bullet stays at rest.
    EXPECT_EQ(shots[0].object->GetComponent<engine::Rigidbody2D>()->velocity(), Vec2(0, 0));
    EXPECT_GT(shots[1].object->GetComponent<engine::Rigidbody2D>()->velocity().x, 1);
}

TEST_F(Turret, RotatorTurnsSuccessiveVolleysByItsAngle) {
    auto* turret = Wake("RotTurret", 0, 0.4f);
    Run(static_cast<int>(1.2f / kFrame));
    Frames(1);  // the newest volley has had its push
    const auto volleys = VolleyFrames();
    ASSERT_GE(volleys.size(), 2u);
    // The two bullets of the first two volleys from the first muzzle.
    const TurretShot* first[2] = {nullptr, nullptr};
    for (const TurretShot& s : shots)
        for (int v = 0; v < 2; ++v)
            if (s.frame == volleys[v] && !first[v]) first[v] = &s;
    ASSERT_TRUE(first[0] && first[1] && first[0]->object && first[1]->object);
    const float a0 = engine::AngleOf(first[0]->object->GetComponent<engine::Rigidbody2D>()->velocity());
    const float a1 = engine::AngleOf(first[1]->object->GetComponent<engine::Rigidbody2D>()->velocity());
    const float turned = 90.0f * (volleys[1] - volleys[0]) * kFrame;
    EXPECT_NEAR(std::remainder(a1 - a0 - turned, 360.0f), 0, 0.5f);
    EXPECT_GT(turned, 30) << "the volleys are far enough apart to tell";
    (void)turret;
}

TEST_F(Turret, HitsShowAndBlinkingReturnsWithoutDelayingVolleys) {
    auto* turret = Wake("Turret", 0, 0.5f);
    turret->hitAnimationDuration = 0.3f;
    auto* anim = Get<engine::Animator>("Turret/Body");
    Run(20);
    Get<game::EnemyLives>("Turret/Base/Hitbox")->DamageEnemy(1);
    EXPECT_EQ(anim->currentState(), "Turret_Hit");
    Run(static_cast<int>(0.2f / kFrame));
    // Second hit about 0.2 s after the first. At 0.35 s the first wait of 0.3 s is over, while one
    // restarted here would last to 0.5 s and still show Turret_Hit.
    Get<game::EnemyLives>("Turret/Base/Hitbox")->DamageEnemy(1);
    Run(static_cast<int>(0.15f / kFrame));
    EXPECT_EQ(anim->currentState(), "Turret_Blink") << "the first hit's wait has ended";
    Run(static_cast<int>(1.2f / kFrame));
    const auto volleys = VolleyFrames();
    ASSERT_GE(volleys.size(), 3u);
    for (size_t i = 1; i < volleys.size(); ++i) EXPECT_LE((volleys[i] - volleys[i - 1]) * kFrame, 0.5f + 2.5f * kFrame);
}

// Several hits in a row: each starts the hit animation again from its beginning.
TEST_F(Turret, EachHitRestartsTheHitAnimation) {
    auto* turret = Wake("Turret", 0, 0.5f);
    turret->hitAnimationDuration = 1;  // the blinking stays away for the whole burst
    auto* anim = Get<engine::Animator>("Turret/Body");
    Run(20);
    auto* lives = Get<game::EnemyLives>("Turret/Base/Hitbox");
    for (int hit = 0; hit < 3; ++hit) {
        lives->DamageEnemy(1);
        EXPECT_EQ(anim->currentState(), "Turret_Hit") << hit;
        EXPECT_FLOAT_EQ(anim->stateTime(), 0) << "hit " << hit << " starts the animation anew";
        Run(6);
        // Makes sure the animation has moved on, since otherwise the 0 expected at the next hit
        // would prove nothing.
        ASSERT_GT(anim->stateTime(), 0.05f);
    }
}

TEST_F(Turret, DeathRemovesTheWholeTurretAndLeavesOnePickupWhereItsHealthWas) {
    Wake("Turret", 0, 0.5f);
    Frames(2);
    auto* lives = Get<game::EnemyLives>("Turret/Base/Hitbox");
    // Copied before the blow, because the hitbox is gone with the turret afterwards. The pickup is
    // expected here, at the hitbox, not at the turret's root.
    const Vec2 at = lives->transform().position();
    lives->DamageEnemy(lives->myLives);
    Frames(1);
    EXPECT_EQ(world->FindPath("Turret"), nullptr);
    const auto pickups = world->FindAll<game::HealthPickup>();
    ASSERT_EQ(pickups.size(), 1u);
    EXPECT_EQ(pickups[0]->transform().position(), at);
    EXPECT_EQ(Get<game::CombatRaumManager>("RoomManager")->enemyCounter, 0);
}

// Turret bullets against the player: the shield breaks and costs its price; with it down the
// body is hit and the player's health takes the bullet damage.
TEST_F(Turret, BulletsBreakTheShieldThenHurtThePlayer) {
    auto* lives = Get<game::LivesManager>("Player");
    auto* bullets = Get<game::BulletManager>("Player");
    lives->healthRegenerationAmount = lives->simplehealthRegenerationAmount = lives->normalhealthRegenerationAmount =
        lives->nightmarehealthRegenerationAmount = 0;
    Frames(1);
    auto fire = [&](Vec2 from, Vec2 to) {
        engine::GameObject* b = world->Instantiate("TurretBullet", from);
        b->GetComponent<game::turretBullet>()->bulletManager = bullets;
        b->GetComponent<engine::Rigidbody2D>()->SetVelocity((to - from).Normalized() * 12);
        return engine::Ref<engine::GameObject>(b);
    };
    const Vec2 player = Object("Player")->transform().position();
    const Vec2 shield = Object("Player/Shield")->transform().position();
    // Unit direction from the player through the shield. The shots start 3 units outside it and
    // fly inwards at 12 units per second, reaching the shield's place after 0.25 s, well inside
    // the 0.5 s wait.
    const Vec2 out = (shield - player).Normalized();

    const float start = lives->currentLives;
    auto first = fire(shield + out * 3, shield);
    Seconds(0.5f);
    EXPECT_FALSE(first);
    EXPECT_FALSE(bullets->hasShield);
    EXPECT_FALSE(Object("Player/Shield")->activeSelf());
    EXPECT_NEAR(lives->currentLives, start - bullets->schildEnergyCost, 1e-3) << "only the shield's price";
    EXPECT_EQ(Plays("PlayerDamage"), 0);

    // Same path while the shield is still down, so the bullet goes on to the body.
    auto second = fire(shield + out * 3, shield);
    Seconds(0.5f);
    EXPECT_FALSE(second);
    EXPECT_NEAR(lives->currentLives, start - bullets->schildEnergyCost - lives->damageFromTurretBullet, 1e-3)
        << "the shield is down: the body takes the bullet";
    EXPECT_EQ(Plays("PlayerDamage"), 1);

    // A wall just ends a bullet.
    auto third = fire({10, 0}, {20, 0});
    // 0.6 s at 12 units per second is 7.2 units, so the bullet has to meet a wall before x = 17.2.
    Seconds(0.6f);
    EXPECT_FALSE(third);
    EXPECT_NEAR(lives->currentLives, start - bullets->schildEnergyCost - lives->damageFromTurretBullet, 1e-3);
}
