// The boss's two eyes aim, and give up on a hidden player, only as a pair: while either eye is
// still locked, neither starts a new aim nor drops its lines.
#include <ostream>
#include <string>

#include "engine/Reflection.h"
#include "engine/render/LineRenderer.h"
#include "game/boss/BossEnemy.h"
#include "game/boss/BossLives.h"
#include "game/player/LivesManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::BossEnemy;

namespace {

struct OneEyeLocked {
    const char* name;
    bool eye1Locked, eye2Locked;
    bool playerHides;  // behind the pillar, or in sight off the locked lines
};
void PrintTo(const OneEyeLocked& c, std::ostream* os) { *os << c.name; }

class BossEyePair : public testing_support::GameFixture, public ::testing::WithParamInterface<OneEyeLocked> {
protected:
    // Both eyes locked on the player at (-6, 0), from the boss at (8, 0).
    void SetUp() override {
        Load("BossField.json");
        auto* lives = Get<game::LivesManager>("Player");
        lives->healthRegenerationAmount = lives->simplehealthRegenerationAmount = lives->normalhealthRegenerationAmount =
            lives->nightmarehealthRegenerationAmount = 0;
        boss = Get<BossEnemy>("Boss");
        Frames(1);
        Object("Boss")->SetActive(true);
        for (int i = 0; i < 600 && !engine::ReadField(*boss, "isActive").get<bool>(); ++i) Frames(1);
        auto* health = Get<game::BossLives>("Boss");
        health->totalLives = 20;
        health->DamageBoss();  // below 20: the eyes join
        ASSERT_TRUE(boss->isSecondPhase);
        Seconds(boss->verfolgTime + 0.05f);
        ASSERT_TRUE(boss->isLocking && boss->isLocking2);
    }
    engine::LineRenderer* Line(const char* name) const { return Get<engine::LineRenderer>(std::string("Boss/") + name); }

    BossEnemy* boss = nullptr;
};

TEST_P(BossEyePair, WhileOneEyeIsStillLockedNeitherReAimsNorResets) {
    const OneEyeLocked c = GetParam();
    const Vec2 locked1 = Line("Aim1Line")->point1, locked2 = Line("Aim2Line")->point1;
    if (c.playerHides) Object("Pillar")->transform().SetPosition({1, 0});
    else Object("Player")->transform().SetPosition({-6, 2.5f});
    // One eye is through its lock, the other not yet.
    boss->isLocking = c.eye1Locked;
    boss->isLocking2 = c.eye2Locked;
    Frames(1);
    EXPECT_EQ(boss->PlayerInSight, !c.playerHides);
    EXPECT_FALSE(boss->isAiming) << "no new aim while an eye is locked";
    EXPECT_TRUE(boss->isChasing) << "the running cycle is neither reset nor restarted";
    EXPECT_EQ(boss->isLocking, c.eye1Locked);
    EXPECT_EQ(boss->isLocking2, c.eye2Locked);
    EXPECT_TRUE(Line("Aim1Line")->enabled);
    EXPECT_TRUE(Line("Aim2Line")->enabled);
    EXPECT_EQ(Line("Aim1Line")->point1, locked1) << "the thin lines stay where the lock put them";
    EXPECT_EQ(Line("Aim2Line")->point1, locked2);
}

INSTANTIATE_TEST_SUITE_P(Boss, BossEyePair,
                         ::testing::Values(OneEyeLocked{"OnlyEyeTwoLockedInSight", false, true, false},
                                           OneEyeLocked{"OnlyEyeOneLockedInSight", true, false, false},
                                           OneEyeLocked{"OnlyEyeTwoLockedHidden", false, true, true},
                                           OneEyeLocked{"OnlyEyeOneLockedHidden", true, false, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
