/*
 * Tests the boss fight on a loaded field scene by stepping frames and reading back flags, lines,
 * bullets, sounds and log lines. The fixture leaves the boss asleep; Wake() runs it to the end of
 * its activation wait, and hits then drive the phases: below 20 health the eyes join, below 10 the
 * bomb stream. A hit sets the phase flags at once, but the boss acts on them in the next frame.
 * Once the frame of its death has ended the boss object is gone, and the fixture's pointers into
 * it must not be used.
 */
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/Reflection.h"
#include "engine/platform/Services.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/LineRenderer.h"
#include "game/boss/BossBombs.h"
#include "game/boss/BossEnemy.h"
#include "game/boss/BossLives.h"
#include "game/enemies/Bombspawner.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/enemies/turretBullet.h"
#include "game/player/BulletManager.h"
#include "game/player/HealthBarManager.h"
#include "game/player/LivesManager.h"
#include "game/rooms/CombatRaumManager.h"
#include "game/services/AchievementsManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::BossEnemy;
using game::BossLives;

namespace {

// The boss of the fixture stands at (8, 0) facing the player at (-6, 0), with the west wall
// behind the player. The pillar and the crate wait far outside the field until a test moves
// them onto the line; the boss's health bar is shown from the start.
class Boss : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("BossField.json");
        lives = Get<game::LivesManager>("Player");
        lives->healthRegenerationAmount = lives->simplehealthRegenerationAmount = lives->normalhealthRegenerationAmount =
            lives->nightmarehealthRegenerationAmount = 0;  // only the boss moves the number
        boss = Get<BossEnemy>("Boss");
        health = Get<BossLives>("Boss");
        bombs = Get<game::BossBombs>("Boss");
        manager = Get<game::CombatRaumManager>("RoomManager");
        Frames(1);
    }
    // Read through reflection by the field's name, so renaming the field breaks this at run time
    // and not at compile time.
    bool Active() const { return engine::ReadField(*boss, "isActive").get<bool>(); }
    // Wakes the boss and steps until the frame in which its activation wait ends.
    void Wake() {
        Object("Boss")->SetActive(true);
        // The limit of 600 frames turns a boss that never activates into a failed assertion
        // instead of an endless loop.
        for (int i = 0; i < 600 && !Active(); ++i) Frames(1);
        ASSERT_TRUE(Active());
    }
    // No frame passes between the hits, so all of them land in the same one. Each takes 1 from the
    // boss's health.
    void Hits(int n) {
        for (int i = 0; i < n; ++i) health->DamageBoss();
    }
    // Health from `from` down to just below 20 by hits: the eyes join.
    void IntoSecondPhase() {
        // Twenty is still first phase; the one hit leaves 19, the first value below the threshold,
        // and stays far from the third phase.
        health->totalLives = 20;
        Hits(1);
        ASSERT_TRUE(boss->isSecondPhase);
    }
    void Place(const std::string& path, Vec2 at) { Object(path)->transform().SetPosition(at); }
    std::vector<game::turretBullet*> Bullets() const { return world->FindAll<game::turretBullet>(); }
    std::vector<game::EnemyAiMovement*> Bugs() const { return world->FindAll<game::EnemyAiMovement>(); }
    engine::LineRenderer* Line(const char* name) const { return Get<engine::LineRenderer>(std::string("Boss/") + name); }
    // Compares whole lines, so counting "Shoot" does not pick up "Shoot_", and "1" does not pick
    // up "12".
    int Count(const std::vector<std::string>& lines, const std::string& text) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }
    // The bomb stream's own lines, in order.
    std::vector<std::string> BombLines() const {
        std::vector<std::string> out;
        // Other code logs to the same list, so only the four texts of the stream are kept and
        // their order can be compared exactly.
        for (const auto& l : infos)
            if (l == "1" || l == "2" || l == "3" || l == "dadadadad") out.push_back(l);
        return out;
    }
    // This is the player's health; the member named health is the boss's.
    float Health() const { return lives->currentLives; }

    // Borrowed from the world and fetched anew by each SetUp(), so a test that builds the world
    // again gets fresh pointers.
    game::LivesManager* lives = nullptr;
    BossEnemy* boss = nullptr;
    BossLives* health = nullptr;
    game::BossBombs* bombs = nullptr;
    game::CombatRaumManager* manager = nullptr;
};

// Counts the achievement reports the game hands to the games service.
class CountingGames : public engine::platform::GamesService {
public:
    std::vector<std::string> reported;
    void SetDebugLogging(bool) override {}
    // The callback is dropped, so a sign-in never completes with this service.
    void Authenticate(engine::platform::SignInInteractivity, std::function<void(engine::platform::SignInStatus)>) override {}
    void ReportProgress(const std::string& id, double) override { reported.push_back(id); }
    void ReportScore(std::int64_t, const std::string&, std::function<void(bool)>) override {}
    void ShowLeaderboardUI(const std::string&, engine::platform::LeaderboardTimeSpan) override {}
};

// Distance from p to the line through a and b.
float OffLine(Vec2 a, Vec2 b, Vec2 p) {
    // With a unit direction the cross product below is the perpendicular distance. For a (0, 0), b
    // (2, 0) and p (1, 3) it is 1 * 0 - 3 * 1 = -3, so the result is 3. The points a and b must
    // differ, or there is no direction.
    const Vec2 d = (b - a).Normalized();
    const Vec2 ap = p - a;
    return std::fabs(ap.x * d.y - ap.y * d.x);
}

}  // namespace

// --- health and phases ---------------------------------------------------------------------

struct PhaseCase {
    float start;
    // From 30, hit 11 leaves 19 and starts the second phase, hit 21 leaves 9 and starts the third,
    // and hit 30 leaves 0 and kills.
    int secondAt, thirdAt, deathAt;  // the hit (counted from 1) that starts it
};

class BossPhases : public Boss, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(BossPhases, StartOnTheHitThatCrossesEachThresholdAndTheLastHitKills) {
    const PhaseCase c = GetParam();
    health->totalLives = c.start;
    Wake();
    // A second of play without a hit shows that the phases are chosen when damage arrives and not
    // by watching the health.
    Seconds(1);
    EXPECT_FALSE(boss->isSecondPhase) << "until a hit, only the first phase, whatever the health";
    EXPECT_FALSE(boss->isThirdPhase);
    EXPECT_TRUE(boss->isFirstPhase);

    int second = 0, third = 0, death = 0;
    // The two hits beyond the expected death let a late one be recorded with its real number. The
    // loop must stop at the death, because the boss is removed in the step that follows it.
    for (int hit = 1; hit <= c.deathAt + 2 && !death; ++hit) {
        health->DamageBoss();
        // Only the first hit that finds the flag set is kept. From 9 the first hit leaves 8, below
        // both thresholds, so both phases start on hit 1.
        if (boss->isSecondPhase && !second) second = hit;
        if (boss->isThirdPhase && !third) third = hit;
        if (Object("EndTrigger")->activeSelf()) death = hit;
        Frames(1);
    }
    EXPECT_EQ(second, c.secondAt);
    EXPECT_EQ(third, c.thirdAt);
    EXPECT_EQ(death, c.deathAt);
    EXPECT_EQ(world->FindPath("Boss"), nullptr) << "removed at the end of the death frame";
}

// The starts lie on and around the thresholds: 20 crosses on its first hit, while 21 stops at
// exactly 20 and needs a second. Test names are built from the start value, so each start may
// appear only once.
INSTANTIATE_TEST_SUITE_P(Boss, BossPhases,
                         ::testing::Values(PhaseCase{20, 1, 11, 20}, PhaseCase{21, 2, 12, 21}, PhaseCase{30, 11, 21, 30},
                                           PhaseCase{47, 28, 38, 47}, PhaseCase{19, 1, 10, 19}, PhaseCase{12, 1, 3, 12},
                                           PhaseCase{9, 1, 1, 9}, PhaseCase{1, 1, 1, 1}),
                         [](const auto& p) { return "From" + std::to_string(static_cast<int>(p.param.start)); });

TEST_F(Boss, DeathRunsItsStepsOnceThoughThreeHitsLandInItsFrame) {
    Wake();
    manager->enemyCounter = 2;  // the boss and one more, so the count shows each report
    // A Ref turns false when its object is removed, which a raw pointer could not show.
    const engine::Ref<engine::GameObject> bossObject = Object("Boss");
    health->totalLives = 1;
    ASSERT_TRUE(Object("BossBar")->activeSelf());
    // The first hit brings the health to 0. The other two arrive while the object still exists, so
    // the boss itself has to ignore them.
    Hits(3);
    EXPECT_EQ(manager->enemyCounter, 1) << "one death report, not three";
    EXPECT_FLOAT_EQ(health->totalLives, 0) << "the later hits are ignored";
    EXPECT_TRUE(Object("EndTrigger")->activeSelf());
    EXPECT_FALSE(Object("BossBar")->activeSelf());
    EXPECT_TRUE(bossObject) << "still there until the frame ends";
    Frames(1);
    EXPECT_FALSE(bossObject);
    EXPECT_EQ(manager->enemyCounter, 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Boss, TheDeathReportsTheAchievementOnceOnlyOnNightmareWhileItIsValid) {
    struct Case {
        int difficulty;
        bool madeInvalid;
        bool reported;
    };
    // Only difficulty 3 with the achievement still valid may report; the second case differs from
    // the first in nothing but the validity.
    for (const Case c : {Case{3, false, true}, Case{3, true, false}, Case{2, false, false}, Case{1, false, false},
                         Case{0, false, false}}) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << (c.madeInvalid ? ", made invalid" : ""));
        // Each case kills the boss, so the next needs a new world. Calling the pair in this order
        // keeps it balanced with the SetUp() and TearDown() that the test framework runs around
        // the whole body.
        TearDown();
        SetUp();
        auto owned = std::make_unique<CountingGames>();
        // Ownership moves to the platform layer on the next line, so this pointer is kept to read
        // the reports and is last used before StopServices().
        CountingGames* games = owned.get();
        engine::platform::SetGamesService(std::move(owned));
        engine::PlayerPrefs::SetInt("Difficulty", c.difficulty);
        auto* keeper = world->FindFirst<game::AchievementsManager>();
        ASSERT_NE(keeper, nullptr);
        if (c.madeInvalid) keeper->MakeAchievementUnvalid();
        Wake();
        health->totalLives = 1;
        Hits(3);
        // This local is the achievement's id and hides the fixture's boss pointer for the rest of
        // the loop body.
        const std::string boss = engine::platform::Config().games.bossAchievement;
        EXPECT_EQ(std::count(games->reported.begin(), games->reported.end(), boss), c.reported ? 1 : 0);
        Frames(1);
        engine::platform::StopServices();
    }
}

TEST_F(Boss, DeathWithAnEmptyReferenceStillRemovesTheBoss) {
    Wake();
    // One step of the death now fails. The others must still run: the room is told, the bar is
    // hidden and the object is removed, with a single error that names the empty field.
    health->bossEndTrigger = nullptr;
    health->totalLives = 1;
    Hits(1);
    Frames(1);
    EXPECT_EQ(world->FindPath("Boss"), nullptr);
    // The counter stood at 0 here, as no test value was set, so one report takes it to -1.
    EXPECT_EQ(manager->enemyCounter, -1) << "the room still hears of it";
    EXPECT_FALSE(Object("BossBar")->activeSelf());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bossEndTrigger"), std::string::npos) << errors[0];
}

// --- volleys -------------------------------------------------------------------------------

TEST_F(Boss, NoVolleyBeforeItsActivationThenTheFirstOnTheSecondActiveFrame) {
    // Wake() is not used because the frames before the activation are the ones under test.
    Object("Boss")->SetActive(true);
    EXPECT_TRUE(boss->isFirstPhase) << "set at waking";
    Hits(12);  // early hits already set a later phase
    EXPECT_TRUE(boss->isSecondPhase);
    int frames = 0;
    while (!Active() && frames < 600) {
        EXPECT_TRUE(Bullets().empty()) << "frame " << frames;
        EXPECT_FALSE(Line("Aim1Line")->enabled) << "frame " << frames;
        Frames(1);
        ++frames;
    }
    // The wait can only end on a whole frame, so the measured time may be off by about one; the
    // half frame more absorbs rounding.
    EXPECT_NEAR(frames * kFrame, boss->inactiveTime, 1.5f * kFrame);
    EXPECT_TRUE(Bullets().empty());
    Frames(1);
    EXPECT_TRUE(Bullets().empty()) << "the first active frame counts the cooldown below zero";
    EXPECT_TRUE(Line("Aim1Line")->enabled) << "the eyes, flagged while it waited, start at once";
    Frames(1);
    EXPECT_EQ(Bullets().size(), 4u);
}

TEST_F(Boss, AVolleyIsFourBulletsOutThroughTheMuzzlesAtForceTimesStepOverMass) {
    // From (8, 0) the player now lies at (-14, 3), about 12 degrees off west. That is well past
    // the 5 degrees checked below, so a volley that ignored the boss's rotation would be noticed.
    Place("Player", {-6, 3});  // the boss turns away from the axes
    Wake();
    // The first active frame only runs the cooldown down; the second fires.
    Frames(2);
    const std::vector<game::turretBullet*> bullets = Bullets();
    ASSERT_EQ(bullets.size(), 4u);
    ASSERT_GT(std::fabs(Object("Boss")->transform().rotation() + 90), 5.0f);
    const Vec2 centre = Object("Boss")->transform().position();
    std::vector<Vec2> dirs;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 1);
        engine::GameObject& b = bullets[static_cast<size_t>(k)]->gameObject();
        const Vec2 muzzle = Object("Boss/Muzzle" + std::to_string(k + 1))->transform().position();
        EXPECT_NEAR(Vec2::Distance(b.transform().position(), muzzle), 0, 1e-4) << "in the order of the muzzles";
        EXPECT_FLOAT_EQ(b.transform().rotation(), 0) << "unrotated, though the boss is turned";
        EXPECT_EQ(bullets[static_cast<size_t>(k)]->bulletManager.get(), Get<game::BulletManager>("Player"));
        EXPECT_EQ(bullets[static_cast<size_t>(k)]->livesManager.get(), lives);
        dirs.push_back((muzzle - centre).Normalized());
    }
    // The push shows as velocity only after a physics step, which need not fall in the frame of
    // firing, so up to three more frames are allowed.
    for (int i = 0; i < 3 && bullets[0]->GetComponent<engine::Rigidbody2D>()->velocity().SqrLength() == 0; ++i) Frames(1);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 1);
        auto* body = bullets[static_cast<size_t>(k)]->GetComponent<engine::Rigidbody2D>();
        // bulletSpeed acts as a force for one fixed step: a force of 100 over 0.02 seconds on a
        // mass of 2 would give a speed of 1.
        const Vec2 expected = dirs[static_cast<size_t>(k)] * (boss->bulletSpeed * engine::Time::fixedDeltaTime / body->mass);
        EXPECT_NEAR(Vec2::Distance(body->velocity(), expected), 0, 1e-3)
            << body->velocity().x << "," << body->velocity().y;
    }
    // Half a minute of steps is not needed: after 30 more frames a repeated push would have raised
    // the speed, and drag would have lowered it.
    Frames(30);
    for (int k = 0; k < 4; ++k) {
        auto* body = bullets[static_cast<size_t>(k)]->GetComponent<engine::Rigidbody2D>();
        const Vec2 expected = dirs[static_cast<size_t>(k)] * (boss->bulletSpeed * engine::Time::fixedDeltaTime / body->mass);
        EXPECT_NEAR(Vec2::Distance(body->velocity(), expected), 0, 1e-3) << "one push only, k " << k + 1;
    }
}

TEST_F(Boss, AZeroCooldownFiresEverySecondFrame) {
    boss->shootCooldown = 0;
    Wake();
    // Counted as they appear: bullets this close together knock each other out.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    std::vector<size_t> counts;
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        // Index and generation together identify an object, so a bullet is counted once however
        // many frames it lives, and one in a reused slot counts as new.
        for (const game::turretBullet* b : Bullets()) seen.insert({b->gameObject().handle().index, b->gameObject().handle().generation});
        counts.push_back(seen.size());
    }
    // The first active frame fires nothing, then each volley of four is followed by a frame
    // without one: eight frames give four volleys, 16 bullets.
    EXPECT_EQ(counts, (std::vector<size_t>{0, 4, 4, 8, 8, 12, 12, 16}));
}

// --- the eyes ------------------------------------------------------------------------------

TEST_F(Boss, NoEyesInTheFirstPhaseHoweverManyHits) {
    health->totalLives = 100;
    Wake();
    Hits(80);  // 20 left: still the first phase
    // Long enough for eyes that had wrongly started to show an aim line.
    Seconds(2);
    EXPECT_FALSE(boss->isSecondPhase);
    EXPECT_FALSE(boss->isChasing);
    EXPECT_FALSE(Line("Aim1Line")->enabled);
    EXPECT_EQ(Plays("SniperShot"), 0);
}

class BossEyesAtDistance : public Boss, public ::testing::WithParamInterface<float> {};

TEST_P(BossEyesAtDistance, BothEyesAimThroughThePlayerToTheWallBehind) {
    // Distances 2, 6 and 21 put the player at x 6, 2 and -13, all between the boss and the west
    // wall at -14.5.
    Place("Player", {8 - GetParam(), 0});
    Wake();
    IntoSecondPhase();
    Frames(1);
    EXPECT_TRUE(boss->PlayerInSight);
    EXPECT_TRUE(boss->isAiming);
    EXPECT_TRUE(boss->isChasing);
    const Vec2 player = Object("Player")->transform().position();
    for (int eye = 1; eye <= 2; ++eye) {
        SCOPED_TRACE(eye);
        engine::LineRenderer* aim = Line(eye == 1 ? "Aim1Line" : "Aim2Line");
        // Read after the frame, because the boss turns with the player and its eyes move with it.
        const Vec2 from = Object(eye == 1 ? "Boss/Eye1" : "Boss/Eye2")->transform().position();
        EXPECT_TRUE(aim->enabled);
        EXPECT_NEAR(Vec2::Distance(aim->point0, from), 0, 1e-4) << "from its own eye";
        EXPECT_NEAR(aim->point1.x, -14.5f, 1e-3) << "on the west wall";
        EXPECT_LT(OffLine(from, aim->point1, player), 1e-3) << "through the player";
    }
    EXPECT_GT(Vec2::Distance(Line("Aim1Line")->point0, Line("Aim2Line")->point0), 0.5f) << "two eyes";
}

INSTANTIATE_TEST_SUITE_P(Boss, BossEyesAtDistance, ::testing::Values(2.0f, 6.0f, 21.0f),
                         [](const auto& p) { return "Distance" + std::to_string(static_cast<int>(p.param)); });

TEST_F(Boss, APlayerWhoHidesDuringTheCountdownIsStillShotAtIntoTheWall) {
    Wake();
    IntoSecondPhase();
    Frames(1);
    ASSERT_TRUE(boss->isChasing);
    const float before = Health();
    // The pillar now stands between the boss at x 8 and the player at x -6. Its near face is at
    // 1.5, where the thick lines must end.
    Place("Pillar", {1, 0});
    Frames(1);
    EXPECT_FALSE(boss->PlayerInSight);
    EXPECT_FALSE(boss->isChasing);
    EXPECT_FALSE(Line("Aim1Line")->enabled);
    EXPECT_FALSE(Line("Aim2Line")->enabled);
    // The countdown began two frames ago, so waiting its full length from here is sure to pass its
    // end.
    Seconds(boss->verfolgTime);
    EXPECT_TRUE(boss->isLocking) << "the countdown ran on behind the reset";
    EXPECT_TRUE(boss->isLocking2);
    Seconds(boss->lockTime);
    EXPECT_EQ(Plays("SniperShot"), 2);
    // The two eyes log different texts when they miss, so the counts tell which one wrote the
    // line.
    EXPECT_EQ(Count(infos, "Shoot_"), 1) << "eye 2 only";
    EXPECT_EQ(Count(infos, "Shoot"), 0);
    for (const char* thick : {"Thick1Line", "Thick2Line"}) {
        EXPECT_TRUE(Line(thick)->enabled) << thick;
        EXPECT_NEAR(Line(thick)->point1.x, 1.5f, 1e-3) << thick << " ends in the pillar";
    }
    EXPECT_FLOAT_EQ(Health(), before);
    // The small extra time carries the test past the frame in which the flash ends.
    Seconds(boss->LaserFlashTime + 0.05f);
    EXPECT_FALSE(Line("Thick1Line")->enabled);
    EXPECT_FALSE(Line("Thick2Line")->enabled);
}

class BossLockedLines : public Boss, public ::testing::WithParamInterface<bool> {};

TEST_P(BossLockedLines, APlayerOnBothIsHitTwiceInOneFrameOneWhoLeavesIsMissed) {
    const bool leaves = GetParam();
    Wake();
    IntoSecondPhase();
    // Stops just after the lock begins and well before the shots, so the player can still step off
    // the lines.
    Seconds(boss->verfolgTime + 0.05f);
    ASSERT_TRUE(boss->isLocking && boss->isLocking2);
    const Vec2 locked1 = Line("Aim1Line")->point1, locked2 = Line("Aim2Line")->point1;
    if (leaves) Place("Player", {-6, 2.5f});
    Frames(1);
    EXPECT_EQ(Line("Aim1Line")->point1, locked1) << "locked: the thin lines no longer follow";
    EXPECT_EQ(Line("Aim2Line")->point1, locked2);
    const float start = Health();
    float biggestDrop = 0;
    // The division is cut to whole frames; three more make sure the shots fall inside the loop.
    for (int i = 0; i < static_cast<int>(boss->lockTime / kFrame) + 3; ++i) {
        const float h = Health();
        Frames(1);
        // The total loss alone cannot tell one frame from two. Hits in separate frames would also
        // add up to twice the damage, but the biggest single drop would be only one.
        biggestDrop = std::max(biggestDrop, h - Health());
    }
    ASSERT_EQ(Plays("SniperShot"), 2);
    EXPECT_NEAR(start - Health(), leaves ? 0 : 2 * boss->sniperDamage, 1e-3);
    EXPECT_NEAR(biggestDrop, leaves ? 0 : 2 * boss->sniperDamage, 1e-3) << "both in the same frame";
    EXPECT_EQ(Plays("PlayerDamage"), leaves ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Boss, BossLockedLines, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Leaves" : "Stays"; });

TEST_F(Boss, ASecondCountdownEndingWhileLockedOnlyMovesTheThinLines) {
    Wake();
    IntoSecondPhase();
    Frames(1);  // countdown A
    Place("Pillar", {1, 0});
    Frames(1);  // lost sight: reset, A runs on
    Place("Pillar", {1, 30});
    Frames(1);  // back in sight: countdown B, two frames behind A
    ASSERT_TRUE(boss->isChasing);
    // Stops in the frame in which A locks. B is two frames behind, so it ends within the three
    // frames stepped below.
    for (int i = 0; i < 600 && !boss->isLocking; ++i) Frames(1);
    const Vec2 lockedEnd = Line("Aim1Line")->point1;
    Place("Player", {-6, 3});  // off the locked lines, still in sight
    Frames(3);                 // B ends
    EXPECT_GT(Vec2::Distance(Line("Aim1Line")->point1, lockedEnd), 0.5f) << "B moved the locked eye's line";
    EXPECT_TRUE(boss->isLocking);
    // Also covers the time at which a lock started by B would have fired, so extra shots would be
    // counted.
    Seconds(boss->lockTime + 0.05f);
    EXPECT_EQ(Plays("SniperShot"), 2) << "one lock wait per eye: B started none";
    EXPECT_EQ(Count(infos, "Shoot_"), 1);
}

TEST_F(Boss, AShotOnAnUnexpectedLayerLogsItAndAnAimWithoutAWallLogsNothing) {
    Object("Walls/West")->SetActive(false);
    Wake();
    IntoSecondPhase();
    Frames(1);
    EXPECT_TRUE(Line("Aim1Line")->enabled);
    EXPECT_EQ(Line("Aim1Line")->point1, Vec2{}) << "no wall: the line ends at the origin";
    Seconds(boss->verfolgTime + 0.05f);
    ASSERT_TRUE(boss->isLocking);
    // Placed only after the lock, between the boss and the player, so the shots meet it although
    // the aim never did.
    Place("Crate", {1, 0});
    const float before = Health();
    Seconds(boss->lockTime);
    ASSERT_EQ(Plays("SniperShot"), 2);
    EXPECT_FLOAT_EQ(Health(), before);
    // One line and one error for each eye.
    EXPECT_EQ(Count(infos, "12"), 2);
    EXPECT_EQ(Count(errors, "Un problemo"), 2);
    EXPECT_EQ(errors.size(), 2u) << "and no complaint about the missing wall";
}

TEST_F(Boss, TheShieldTakesEyeOnesShotAndEyeTwosGoesThroughToThePlayer) {
    // From the west the shield, in front of the player who faces west, is the first thing hit.
    Place("Boss", {-12, 0});
    Wake();
    IntoSecondPhase();
    auto* bullets = Get<game::BulletManager>("Player");
    const float before = Health();
    Seconds(boss->verfolgTime + boss->lockTime + 0.05f);
    ASSERT_EQ(Plays("SniperShot"), 2);
    EXPECT_FALSE(bullets->hasShield);
    // The shield is gone the moment the first shot breaks it, so the second meets the player.
    EXPECT_EQ(Plays("PlayerDamage"), 1);
    // Eye two takes its full damage, and the shot the shield stopped still costs the player the
    // shield's energy price from the same number.
    EXPECT_NEAR(before - Health(), boss->sniperDamage + bullets->schildEnergyCost, 1e-3);
}

// --- turning -------------------------------------------------------------------------------

TEST_F(Boss, TurnsItsFaceToThePlayer) {
    Wake();
    for (const Vec2 at : {Vec2{-6, 0}, Vec2{8, 8}, Vec2{12, -5}}) {
        Place("Player", at);
        Frames(1);
        const Vec2 self = Object("Boss")->transform().position();
        // The boss's face is its local down side. For the player at (8, 8) above the boss at (8,
        // 0), down must point to (0, 1).
        const Vec2 down = Object("Boss")->transform().up() * -1;
        EXPECT_NEAR(Vec2::Distance(down, (at - self).Normalized()), 0, 1e-3) << at.x << "," << at.y;
    }
}

// --- the bomb stream -----------------------------------------------------------------------

TEST_F(Boss, TheThirdPhaseStartsTheStreamOnceWithAnAwakeBugInTheSameFrame) {
    Wake();
    health->totalLives = 10;
    Hits(1);  // 9 left
    // The hit has only set the phase; the stream starts when the boss next runs.
    EXPECT_TRUE(Bugs().empty());
    Frames(1);
    EXPECT_EQ(BombLines(), (std::vector<std::string>{"1", "dadadadad", "2"}));
    ASSERT_EQ(Bugs().size(), 1u);
    EXPECT_TRUE(Bugs()[0]->enemyActive) << "awake at once";
    EXPECT_EQ(Bugs()[0]->Player.get(), &Object("Player")->transform());
    EXPECT_NEAR(Vec2::Distance(Bugs()[0]->transform().position(), {8, 6}), 0, 1e-4) << "at its own spawn point";
    EXPECT_EQ(manager->bombCounter, 1);
    EXPECT_TRUE(bombs->isSpawning);

    // Stops two frames before the next bug is due; the four frames after it end two frames past
    // that moment.
    Seconds(bombs->spawnTime - 2 * kFrame);
    EXPECT_EQ(Bugs().size(), 1u) << "the boss does not start it again while the flag is set";
    Seconds(4 * kFrame);
    EXPECT_EQ(Bugs().size(), 2u);
    EXPECT_EQ(manager->bombCounter, 2);
    // The "3" comes after the second bug's lines, so the next link of the chain is started before
    // the one that waited logs its end.
    EXPECT_EQ(BombLines(), (std::vector<std::string>{"1", "dadadadad", "2", "1", "dadadadad", "2", "3"}));
}

TEST_F(Boss, TheStreamIgnoresIsSpawningAndTheRoomManagersStop) {
    Wake();  // first phase only: nothing but the chain itself makes bugs
    // The room needs a running spawner, so that its stop can be seen to work on that one and not
    // on the stream.
    Object("Spawner")->SetActive(true);
    Frames(1);
    // Counted by the stream's own "1" lines: bugs that reach the player blow up and count out.
    bombs->SpawnNewBomb();
    bombs->isSpawning = false;
    manager->EnemyDied();  // no counted enemy left: the room stops its spawners
    EXPECT_FALSE(Get<game::Bombspawner>("Spawner")->isSpawning);
    // The direct call logged the first "1"; two full intervals add two more.
    Seconds(2 * bombs->spawnTime + 0.1f);
    EXPECT_EQ(Count(infos, "1"), 3) << "the chain runs on";

    // In the third phase the cleared flag makes the boss start a second chain beside the first.
    health->totalLives = 10;
    Hits(1);
    Frames(1);
    EXPECT_TRUE(bombs->isSpawning);
    EXPECT_EQ(Count(infos, "1"), 4);
    // One interval later each chain has added a line of its own, which takes the count from 4 to
    // 6.
    Seconds(bombs->spawnTime + 0.1f);
    EXPECT_EQ(Count(infos, "1"), 6) << "two chains";
}

TEST_F(Boss, TheStreamsIntervalFollowsTheStoredDifficulty) {
    Wake();
    struct Case {
        int stored;  // 0: nothing stored
        float expected;
    };
    for (const Case c : {Case{0, 2.5f}, Case{1, 3}, Case{2, 2}, Case{3, 1}, Case{7, 2.5f}}) {
        SCOPED_TRACE(c.stored);
        // Set back for each case, or the value of the case before would remain: 7 is not a known
        // difficulty and must leave 2.5 alone, not the 1 from difficulty 3.
        bombs->spawnTime = 2.5f;
        engine::PlayerPrefs::SetInt("Difficulty", c.stored);  // 0 reads as nothing stored
        Frames(1);
        EXPECT_FLOAT_EQ(bombs->spawnTime, c.expected);
    }
}

// --- the boss bar --------------------------------------------------------------------------

TEST_F(Boss, TheBarShowsTheHealthAsFillAndAsAPercentWithoutItsSign) {
    struct Case {
        float lives, max;
        const char* text;
    };
    // The maximum belongs to the bar and the current value to the boss, so a case has to set both.
    auto* bar = Get<game::HealthBarManager>("BossBar/Fill");
    // A full bar reads "100" without a decimal, other values have one: 29 / 30 is 96.67 and shows
    // "96.7". Nothing is clamped, so 45 of 30 gives 150.0 and -3 of 30 gives -10.0.
    for (const Case c : {Case{30, 30, "100"}, Case{29, 30, "96.7"}, Case{15, 30, "50.0"}, Case{45, 30, "150.0"},
                         Case{0.5f, 50, "1.0"}, Case{7, 7, "100"}, Case{-3, 30, "-10.0"}}) {
        SCOPED_TRACE(c.text);
        health->totalLives = c.lives;
        bar->maxLives = c.max;
        Frames(1);
        EXPECT_EQ(Get<engine::ui::Text>("BossBar/Percent")->text, c.text);
        EXPECT_FLOAT_EQ(bar->BarLength, c.lives / c.max);
        // The fill is drawn by scaling x alone, so the negative case mirrors it with a scale of
        // -0.1.
        EXPECT_FLOAT_EQ(Object("BossBar/Fill")->transform().localScale().x, c.lives / c.max);
        EXPECT_FLOAT_EQ(Object("BossBar/Fill")->transform().localScale().y, 1);
    }
}
