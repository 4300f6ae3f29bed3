/*
 * Drives one sniper through its cycle of walking, aiming, locking, firing and resetting, and
 * checks what interrupts it. Aiming starts a countdown of verfolgTime that a blocked view cancels;
 * the lock of lockTime that follows runs on to the shot regardless; after LaserFlashTime the
 * sniper resets and may aim again. Tests wake the sniper, move the player, pillar or crate at
 * chosen points of that cycle and read flags, lines, sounds, logs and health. Waits are built from
 * the sniper's own durations, so changed scene values carry through.
 */
#include <algorithm>
#include <vector>

#include "engine/Reflection.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Animator.h"
#include "engine/render/LineRenderer.h"
#include "game/enemies/EnemyLives.h"
#include "game/enemies/SniperEnemy.h"
#include "game/player/BulletManager.h"
#include "game/player/LivesManager.h"
#include "game/rooms/CombatRaumManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::SniperEnemy;

namespace {

// The sniper of the fixture stands on its single waypoint at (8, 0); the player is at (-6, 0),
// beyond the sniping distance of 5, with the west wall behind them. The pillar and the crate
// wait far outside the field until a test moves them onto the line.
class Sniper : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Enemies2Field.json");
        lives = Get<game::LivesManager>("Player");
        // Zeroes the plain rate and the three difficulty variants together before the first frame,
        // so that picking a variant cannot bring regeneration back.
        lives->healthRegenerationAmount = lives->simplehealthRegenerationAmount = lives->normalhealthRegenerationAmount =
            lives->nightmarehealthRegenerationAmount = 0;  // only shots move the number
        bullets = Get<game::BulletManager>("Player");
        sniper = Get<SniperEnemy>("Sniper");
        Frames(1);
    }
    // Wakes the sniper and waits until it acts.
    void Wake() {
        Object("Sniper")->SetActive(true);
        // The extra 0.05 s carries the wait past the last frame of inactiveTime, so callers find
        // the first decision already made.
        Seconds(sniper->inactiveTime + 0.05f);
    }
    void Place(const std::string& path, Vec2 at) { Object(path)->transform().SetPosition(at); }
    engine::LineRenderer* AimLine() const { return Get<engine::LineRenderer>("Sniper/AimLine"); }
    engine::LineRenderer* ThickLine() const { return Get<engine::LineRenderer>("Sniper/ThickLine"); }
    std::string State() const { return Get<engine::Animator>("Sniper/Body")->currentState(); }
    // The field is found by its name as a string, so a rename in SniperEnemy has to be repeated
    // here.
    bool HitFlag() const { return engine::ReadField(*sniper, "isPlayingHitAnimation").get<bool>(); }
    float Health() const { return lives->currentLives; }
    // Compares whole lines, not parts of them, so expected texts need their exact spelling,
    // leading spaces included.
    bool Logged(const std::vector<std::string>& lines, const std::string& text) const {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    game::LivesManager* lives = nullptr;
    game::BulletManager* bullets = nullptr;
    SniperEnemy* sniper = nullptr;
};

}  // namespace

TEST_F(Sniper, AimsOnlyBeyondItsDistanceWithALineThroughThePlayerToTheWall) {
    Get<engine::NavMeshAgent>("Sniper")->speed = 0;  // it stays put, so the distance is exact
    sniper->snipingDistance = 100;
    Wake();
    EXPECT_EQ(Get<game::CombatRaumManager>("RoomManager")->enemyCounter, 1);
    EXPECT_FALSE(sniper->isChasing) << "a near player is not aimed at";
    const Vec2 self = Object("Sniper")->transform().position();
    const Vec2 player = Object("Player")->transform().position();
    // Sets the limit to the actual distance of 14 and later just below it, to 13.99, to show that
    // aiming needs a distance strictly greater than snipingDistance.
    sniper->snipingDistance = Vec2::Distance(self, player);
    Frames(5);
    EXPECT_FALSE(sniper->isAiming) << "exactly at the distance counts as near";
    EXPECT_FALSE(sniper->isChasing);
    EXPECT_FALSE(AimLine()->enabled);

    sniper->snipingDistance = Vec2::Distance(self, player) - 0.01f;
    Frames(1);
    EXPECT_TRUE(sniper->isAiming);
    EXPECT_TRUE(sniper->isChasing);
    EXPECT_TRUE(AimLine()->enabled);
    EXPECT_TRUE(Get<engine::NavMeshAgent>("Sniper")->isStopped);
    EXPECT_EQ(State(), "Aim");
    EXPECT_EQ(AimLine()->point0, self);
    EXPECT_NEAR(AimLine()->point1.x, -14.5f, 1e-3) << "through the player to the west wall";
    EXPECT_NEAR(AimLine()->point1.y, 0, 1e-3);
    // Its down axis faces the player.
    EXPECT_NEAR((Object("Sniper")->transform().up() * -1 - (player - self).Normalized()).Length(), 0, 1e-3);

    // The player comes near: the line goes and it walks, but the countdown runs on to the shot.
    sniper->snipingDistance = 100;
    Frames(1);
    EXPECT_FALSE(sniper->isAiming);
    EXPECT_FALSE(AimLine()->enabled);
    EXPECT_TRUE(sniper->isChasing);
    EXPECT_EQ(State(), "Walk");
    const float before = Health();
    // The countdown began at least a frame before this wait, so the shot falls inside it without
    // extra time. It comes from the east, away from the west-facing shield, so the full
    // sniperDamage arrives.
    Seconds(sniper->verfolgTime + sniper->lockTime);
    EXPECT_EQ(Plays("SniperShot"), 1);
    EXPECT_NEAR(Health(), before - sniper->sniperDamage, 1e-3);
    EXPECT_TRUE(Logged(infos, "Shoot"));
}

TEST_F(Sniper, WallCancelsTheCountdownButNotTheLock) {
    Wake();
    ASSERT_TRUE(sniper->isChasing);
    // (1, 0) lies between the sniper at x = 8 and the player at x = -6, so the pillar hides the
    // player.
    Place("Pillar", {1, 0});
    Frames(1);
    EXPECT_FALSE(sniper->PlayerInSight);
    EXPECT_FALSE(sniper->isChasing);
    EXPECT_FALSE(sniper->isAiming);
    EXPECT_FALSE(AimLine()->enabled);
    Seconds(sniper->verfolgTime + sniper->lockTime + 0.1f);
    EXPECT_EQ(Plays("SniperShot"), 0) << "the countdown was cancelled";

    Place("Pillar", {1, 30});
    Frames(1);
    ASSERT_TRUE(sniper->isAiming) << "a new countdown";
    Seconds(sniper->verfolgTime + 0.05f);
    ASSERT_TRUE(sniper->isLocking);
    // Taken before the pillar returns: the beam is later expected to be drawn to this point, even
    // though the shot itself is stopped by the pillar.
    const Vec2 lockedEnd = AimLine()->point1;
    const float before = Health();
    Place("Pillar", {1, 0});
    Frames(2);
    EXPECT_TRUE(sniper->isLocking) << "a wall changes nothing once locked";
    // The lock is already a little over 0.05 s old, so the shot falls shortly before this wait
    // ends, while the thick line is still showing.
    Seconds(sniper->lockTime);
    EXPECT_EQ(Plays("SniperShot"), 1);
    EXPECT_TRUE(ThickLine()->enabled);
    EXPECT_FALSE(AimLine()->enabled);
    EXPECT_EQ(ThickLine()->point1, lockedEnd);
    EXPECT_FLOAT_EQ(Health(), before) << "the shot ends in the wall";
    EXPECT_TRUE(bullets->hasShield);

    // Outlasts the flash. The pillar still hides the player, so the reset leads back to walking
    // instead of a new countdown.
    Seconds(sniper->LaserFlashTime + 0.05f);
    EXPECT_FALSE(ThickLine()->enabled);
    EXPECT_FALSE(sniper->isLocking);
    EXPECT_FALSE(sniper->isChasing);
    EXPECT_TRUE(sniper->isMoving);
}

class SniperLock : public Sniper, public ::testing::WithParamInterface<bool> {};

TEST_P(SniperLock, APlayerWhoLeavesTheLockedLineIsMissedOneWhoStaysIsHit) {
    const bool leaves = GetParam();
    // Stored before Wake because the sniper picks its damage when it is activated.
    engine::PlayerPrefs::SetInt("Difficulty", 2);
    Wake();
    ASSERT_FLOAT_EQ(sniper->sniperDamage, sniper->normalSniperDamage);
    Seconds(sniper->verfolgTime + 0.05f);
    ASSERT_TRUE(sniper->isLocking);
    // Two units sideways, after the direction has been fixed: the shot still goes through (-6, 0),
    // where the player no longer is.
    if (leaves) Place("Player", {-6, 2});
    const float before = Health();
    Seconds(sniper->lockTime);
    ASSERT_EQ(Plays("SniperShot"), 1);
    EXPECT_NEAR(Health(), leaves ? before : before - sniper->normalSniperDamage, 1e-3);
    EXPECT_EQ(Plays("PlayerDamage"), leaves ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Sniper, SniperLock, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Leaves" : "Stays"; });

TEST_F(Sniper, ShieldOnTheLineBreaksInsteadOfThePlayerBeingHurt) {
    // From the west the shield (in front of the player, facing west) is the first thing hit.
    Place("Sniper", {-12, 0});
    // The waypoint moves along so that the sniper does not walk off towards its old place. Six
    // units from the player, it is still beyond the sniping distance of 5.
    Place("Waypoints/WP1", {-12, 0});
    Wake();
    ASSERT_TRUE(sniper->isChasing);
    const float before = Health();
    Seconds(sniper->verfolgTime + sniper->lockTime + 0.05f);
    ASSERT_EQ(Plays("SniperShot"), 1);
    EXPECT_FALSE(bullets->hasShield);
    EXPECT_FALSE(Object("Player/Shield")->activeSelf());
    EXPECT_NEAR(Health(), before - bullets->schildEnergyCost, 1e-3) << "only the shield's price";
    EXPECT_EQ(Plays("PlayerDamage"), 0);
    Seconds(bullets->PewPewRespawnTime);
    EXPECT_TRUE(bullets->hasShield) << "its return was started";
}

TEST_F(Sniper, WaypointsLoopInOrderAndASingleOneKeepsTheIndexAtOne) {
    sniper->snipingDistance = 100;  // it never aims: it only walks
    Wake();
    Seconds(2);
    EXPECT_EQ(sniper->currentWayPointIndex, 1);
    EXPECT_FALSE(sniper->isAiming);

    // Three waypoints, on a fresh sniper: 1 → 2 → 3 → 1.
    world->Destroy(Object("Sniper"));
    // Instantiating under an inactive parent holds back the sniper's start, so its fields and
    // waypoints are in place when the holder is activated.
    engine::GameObject* holder = world->CreateObject("Holder");
    holder->SetActive(false);
    engine::GameObject* walker = world->Instantiate("Sniper", {8, 0}, holder);
    auto* s = walker->GetComponent<SniperEnemy>();
    s->snipingDistance = 100;
    s->inactiveTime = 0;
    for (const char* wp : {"Waypoints/WP1", "Waypoints/WP2", "Waypoints/WP3"}) s->wayPoints.push_back(&Object(wp)->transform());
    holder->SetActive(true);
    std::vector<int> seen{s->currentWayPointIndex};
    // Ends after five recorded indices or 12 s of frames, whichever comes first. Repeats of the
    // current index are skipped, so seen holds the order of changes and not the time spent.
    for (int i = 0; i < static_cast<int>(12 / kFrame) && seen.size() < 5; ++i) {
        Frames(1);
        if (s->currentWayPointIndex != seen.back()) seen.push_back(s->currentWayPointIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2}));
}

TEST_F(Sniper, DamageFollowsTheStoredDifficultyOrKeepsTheScenesValue) {
    struct Case {
        int stored;  // 0: nothing stored
        float SniperEnemy::*expected;
    };
    for (const Case& c : {Case{0, &SniperEnemy::sniperDamage}, Case{1, &SniperEnemy::easySniperDamage},
                          Case{2, &SniperEnemy::normalSniperDamage}, Case{3, &SniperEnemy::nightmareSniperDamage},
                          Case{4, &SniperEnemy::sniperDamage}}) {
        engine::PlayerPrefs::OpenInMemory();
        if (c.stored) engine::PlayerPrefs::SetInt("Difficulty", c.stored);
        engine::GameObject* holder = world->CreateObject("Holder");
        holder->SetActive(false);
        auto* s = world->Instantiate("Sniper", {8, 0}, holder)->GetComponent<SniperEnemy>();
        s->sniperDamage = 11;  // the scene's own value, apart from all three
        // Read before activation. For 0 and 4 a later read would compare sniperDamage with itself;
        // taken here it is 11 and would reveal a change.
        const float expected = s->*c.expected;
        holder->SetActive(true);
        EXPECT_FLOAT_EQ(s->sniperDamage, expected) << "difficulty " << c.stored;
        world->Destroy(holder);
        Frames(1);
    }
}

TEST_F(Sniper, ResetDuringAHitReactionLetsItAnimateAgain) {
    sniper->hitAnimationDuration = 10;  // outlasts the whole cycle
    Wake();
    Get<game::EnemyLives>("Sniper")->DamageEnemy(1);
    EXPECT_TRUE(HitFlag());
    EXPECT_EQ(State(), "Hit");
    Frames(3);
    EXPECT_EQ(State(), "Hit") << "aiming does not switch the animation during the hit";
    EXPECT_TRUE(sniper->isAiming) << "the hit changes nothing else";
    // Covers countdown, lock and flash, which is shorter than the 10 s the hit would last, so the
    // cleared flag comes from the reset and not from the hit's own wait.
    Seconds(sniper->verfolgTime + sniper->lockTime + sniper->LaserFlashTime + 0.05f);
    EXPECT_EQ(Plays("SniperShot"), 1);
    EXPECT_FALSE(HitFlag()) << "the reset ends the hit reaction with its wait";
    Frames(1);
    EXPECT_TRUE(sniper->isAiming);
    EXPECT_EQ(State(), "Aim");
}

TEST_F(Sniper, ShotIntoAnUnknownLayerAndALineWithoutAWallAreLogged) {
    Wake();
    Seconds(sniper->verfolgTime + 0.05f);
    ASSERT_TRUE(sniper->isLocking);
    // Placed after the lock, so it cannot influence the aiming, and between the two, so the shot
    // ends at the crate with the player unhurt.
    Place("Crate", {3, 0});
    const float before = Health();
    Seconds(sniper->lockTime);
    ASSERT_EQ(Plays("SniperShot"), 1);
    EXPECT_TRUE(Logged(infos, "12"));
    EXPECT_TRUE(Logged(errors, "Un problemo"));
    EXPECT_FLOAT_EQ(Health(), before);
    Place("Crate", {3, 30});

    Object("Walls/West")->SetActive(false);
    Seconds(sniper->LaserFlashTime + 0.1f);
    ASSERT_TRUE(sniper->isAiming);
    EXPECT_TRUE(Logged(errors, " CANNOT HIT WALL"));
    EXPECT_EQ(AimLine()->point1, Vec2(0, 0)) << "the far end falls back to the origin";
}

TEST_F(Sniper, OneThatWalksDuringItsLockFiresFromWhereItStandsAtTheShot) {
    // Standing on its first waypoint, the sniper advances to this one, which gives it somewhere to
    // walk.
    sniper->wayPoints.push_back(&Object("Waypoints/WP2")->transform());  // 4 units north of where it stands
    // At speed 3 a lock of 0.6 s allows up to 1.8 units of walking, well over the 0.8 demanded
    // below.
    sniper->lockTime = 0.6f;
    auto* agent = Get<engine::NavMeshAgent>("Sniper");
    agent->speed = 3;
    Wake();
    ASSERT_TRUE(sniper->isAiming);
    ASSERT_TRUE(agent->isStopped);
    sniper->snipingDistance = 100;  // the player comes near: it stops aiming and walks on
    Frames(1);
    EXPECT_FALSE(agent->isStopped) << "StopAming lets the agent go again";
    EXPECT_TRUE(sniper->isMoving);

    const float before = Health();
    auto position = [&] { return Object("Sniper")->transform().position(); };
    Vec2 locked{};
    bool seenLock = false;
    // Notes the position in the first frame seen locked and stops at the shot; 120 frames is the
    // limit if none comes.
    for (int i = 0; i < 120 && Plays("SniperShot") == 0; ++i) {
        Frames(1);
        if (sniper->isLocking && !seenLock) {
            seenLock = true;
            locked = position();
        }
    }
    ASSERT_EQ(Plays("SniperShot"), 1);
    const Vec2 at = position();
    ASSERT_GT(Vec2::Distance(at, locked), 0.8f) << "it walked on during the lock";
    EXPECT_LT(Vec2::Distance(ThickLine()->point0, at), 1e-4f) << "the beam starts where it stands";
    EXPECT_FLOAT_EQ(Health(), before) << "the locked direction, from the new spot, passes the player by";
    EXPECT_EQ(Plays("PlayerDamage"), 0);
}

TEST_F(Sniper, TheWaypointAdvancesWithinItsDistanceWhetherItWalksOrStands) {
    struct Case {
        float distance;  // of its first waypoint from where it stands (advancing below about 0.775)
        bool aiming;     // standing still aiming, or walking
        bool advances;
    };
    for (const Case& c : {Case{0.7f, false, true}, Case{0.7f, true, true}, Case{0.8f, false, false},
                          Case{0.8f, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.aiming ? ", aiming" : ", walking"));
        TearDown();
        SetUp();
        Get<engine::NavMeshAgent>("Sniper")->speed = 0;  // it stays where it is either way
        // Puts the waypoint straight north at the exact case distance; with speed 0 it stays that
        // far. 0.7 and 0.8 lie on either side of the threshold.
        Place("Waypoints/WP1", Object("Sniper")->transform().position() + Vec2{0, c.distance});
        // WP2 is about four units from where the sniper stands, too far to be passed in turn, so
        // an advance ends at 2 and stays there.
        sniper->wayPoints.push_back(&Object("Waypoints/WP2")->transform());
        if (!c.aiming) sniper->snipingDistance = 100;
        Wake();
        Frames(3);
        EXPECT_EQ(sniper->isAiming, c.aiming);
        EXPECT_EQ(sniper->isMoving, !c.aiming);
        EXPECT_EQ(sniper->currentWayPointIndex, c.advances ? 2 : 1);
    }
}
