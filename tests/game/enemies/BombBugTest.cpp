/*
 * Steps a bomb bug through its life in a loaded scene and checks what the player's health, the
 * room's count, the animator and the sounds show along the way. Spawn creates the bug and enters
 * it in the room's count; frames then run until proximity damage or a direct DamageEnemy call
 * takes its health to zero, after which it enters its boom state, blasts and is removed. A raw
 * pointer to the bug holds good only until that removal, so tests that run past it watch an
 * engine::Ref instead. Tests that loop over cases reload the scene for each one.
 */
#include <cmath>
#include <functional>

#include "engine/Reflection.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Animator.h"
#include "engine/render/SpriteRenderer.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/enemies/EnemyLives.h"
#include "game/player/LivesManager.h"
#include "game/rooms/CombatRaumManager.h"
#include "support/GameFixture.h"

using engine::Vec2;
using game::EnemyAiMovement;
using game::EnemyLives;

namespace {

// The player at (-5, 0) on a 24 × 16 floor with a wall from (0, -4) to (0, 4) in the middle.
class BombBug : public testing_support::GameFixture {
protected:
    void SetUp() override {
        Load("Enemies1Field.json");
        player = Object("Player");
        lives = player->GetComponent<game::LivesManager>();
        lives->healthRegenerationAmount = 0;  // only the blast moves the number
        room = Get<game::CombatRaumManager>("RoomManager");
        Frames(1);
    }

    // A bug from the game's template, awake and counted as a spawner would leave it.
    EnemyAiMovement* Spawn(Vec2 at) {
        engine::GameObject* bug = world->Instantiate("BombBug", at);
        auto* ai = bug->GetComponent<EnemyAiMovement>();
        ai->Player = &player->transform();
        // The death takes one off the room's count, so the bug has to be added first; that is how
        // bombCounter comes back to 0 in the tests.
        room->BombSpawned();
        return ai;
    }
    // Frames until the bug's health is gone, at most `limit` seconds; false if it never was.
    bool RunUntilDead(EnemyAiMovement* ai, float limit, const std::function<void()>& everyFrame = {}) {
        // The bug may be destroyed while frames run, so the Ref is tested before each read of its
        // health. The health check also comes before the callback, which therefore never sees a
        // bug that is already dead or gone.
        engine::Ref<EnemyAiMovement> bug = ai;
        for (int i = 0; i < static_cast<int>(limit / kFrame); ++i) {
            if (bug && bug->livesM->myLives <= 0) return true;
            if (everyFrame) everyFrame();
            Frames(1);
        }
        // The loop looks before each frame, so the outcome of the last frame still has to be
        // checked here.
        return bug && bug->livesM->myLives <= 0;
    }
    static std::string State(EnemyAiMovement* ai) { return ai->animator->currentState(); }
    static engine::NavMeshAgent* Agent(EnemyAiMovement* ai) { return ai->GetComponent<engine::NavMeshAgent>(); }

    // These point into the loaded scene. A test that reloads by calling TearDown and SetUp gets
    // fresh values, and anything fetched before that is stale.
    engine::GameObject* player = nullptr;
    game::LivesManager* lives = nullptr;
    game::CombatRaumManager* room = nullptr;
};

}  // namespace

TEST_F(BombBug, ChasesThePlayerAroundAWallFacingItAndBlowsUpNextToIt) {
    EnemyAiMovement* ai = Spawn({5, 0});
    engine::Ref<EnemyAiMovement> bug = ai;
    const float before = lives->currentLives;
    // Facing starts at 1, the highest dot product two unit vectors can have, so any real sample
    // can only lower it.
    float widest = 0, worstFacing = 1;
    bool inWall = false;
    const bool reached = RunUntilDead(ai, 10, [&] {
        const Vec2 p = bug->transform().position();
        widest = std::max(widest, std::abs(p.y));
        // A strip half a unit to each side of the wall's line. Being inside it on a single frame
        // is enough to fail the test.
        inWall = inWall || (std::abs(p.x) < 0.5f && std::abs(p.y) < 4);
        // Points from the player to the bug. The bug's local up should match it, which turns its
        // local down towards the player; the 0.999 limit below allows about 2.5 degrees of error.
        const Vec2 away = (p - player->transform().position()).Normalized();
        if (engine::Time::frameCount > 5) worstFacing = std::min(worstFacing, Vec2::Dot(bug->transform().up(), away));
    });
    ASSERT_TRUE(reached) << "the bug never got close; it stands at " << bug->transform().position().x << ", "
                         << bug->transform().position().y;
    // Bug and player both start at y = 0, so a straight run would leave this near 0. Beyond 4
    // means it went past an end of the wall.
    EXPECT_GT(widest, 4.0f) << "round the end of the wall";
    EXPECT_FALSE(inWall);
    EXPECT_GT(worstFacing, 0.999f) << "its back to the player, head (local down) towards it, every frame";
    // Within the check radius of the player's collider (radius 0.42).
    EXPECT_LT(Vec2::Distance(bug->transform().position(), player->transform().position()), ai->playerCheckRadius + 0.45f);
    EXPECT_EQ(State(ai), "Spider_Boom");
    EXPECT_TRUE(Agent(ai)->isStopped);
    EXPECT_EQ(room->bombCounter, 0);

    // The wait is read from the bug before the frames run. Afterwards ai dangles, so the checks
    // below use the Ref, the scene's room and lives, and the sound count.
    Seconds(ai->destroyWaitTime + 0.05f);
    EXPECT_FALSE(bug) << "removed after its wait";
    EXPECT_EQ(Plays("BombExplosion"), 1);
    EXPECT_FLOAT_EQ(lives->currentLives, before - 18) << "the template's blast damage, once";
}

TEST_F(BombBug, SturdyBugSurvivesItsOwnProximityDamageAndOnlyShotsCanKillIt) {
    EnemyAiMovement* ai = Spawn({-3.5f, 0});
    // Enough health to outlast the proximity damage of 50: 80 - 50 leaves 30. The loop stops on
    // the very frame the health drops, while the hit state is still showing.
    ai->livesM->myLives = 80;
    for (int i = 0; i < 120 && ai->livesM->myLives >= 80; ++i) Frames(1);
    ASSERT_FLOAT_EQ(ai->livesM->myLives, 30);
    EXPECT_EQ(State(ai), "Spider_Hit");
    EXPECT_FALSE(Agent(ai)->isStopped);

    // A second proximity hit would take 30 to -20 and kill the bug, so unchanged health after two
    // seconds of contact shows there was none.
    Seconds(2);  // pressed against the player all along
    EXPECT_FLOAT_EQ(ai->livesM->myLives, 30) << "the proximity damage comes once per bug";
    EXPECT_EQ(State(ai), "Spider_Walk") << "back to walking after the hit animation";
    EXPECT_LT(Vec2::Distance(ai->transform().position(), player->transform().position()), 1.0f) << "still chasing";
    EXPECT_EQ(Plays("BombExplosion"), 0);

    // Exactly the health that is left: reaching zero is already death.
    ai->livesM->DamageEnemy(30);
    EXPECT_EQ(State(ai), "Spider_Boom");
    EXPECT_EQ(room->bombCounter, 0);
}

TEST_F(BombBug, BlastHurtsOnlyAPlayerStillInRangeAndOnlyIfTheBugLastsUntilThen) {
    struct Case {
        const char* name;
        float destroyWaitTime;
        bool playerRunsOff;
        int sounds;
        float damage;
    };
    // The blast falls between 0.3 s and 0.6 s after death. A bug removed at 0.3 s makes neither
    // sound nor damage; one that lasts 0.6 s sounds even if the player has left.
    for (const Case& c : {Case{"player stays", 0.6f, false, 1, 18}, Case{"player runs off in time", 0.6f, true, 1, 0},
                          Case{"bug gone before its blast", 0.3f, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        // The test framework calls SetUp once per test, so the first pass drops that scene and the
        // last pass leaves its own for the framework's TearDown.
        TearDown();  // a fresh scene per case
        SetUp();
        EnemyAiMovement* ai = Spawn({-3.5f, 0});
        ai->destroyWaitTime = c.destroyWaitTime;
        engine::Ref<EnemyAiMovement> bug = ai;
        const float before = lives->currentLives;
        ASSERT_TRUE(RunUntilDead(ai, 3));
        // Moves the player about 7.8 units from where it stood, after the bug's death but before
        // its blast.
        if (c.playerRunsOff) player->transform().SetPosition({-10, 6});
        Seconds(0.7f);
        EXPECT_FALSE(bug);
        EXPECT_EQ(Plays("BombExplosion"), c.sounds);
        EXPECT_FLOAT_EQ(lives->currentLives, before - c.damage);
    }
}

TEST_F(BombBug, InactiveBugStandsStillButCanBeShotDead) {
    EnemyAiMovement* ai = Spawn({3, 2});
    ai->enemyActive = false;
    engine::Ref<EnemyAiMovement> bug = ai;
    Seconds(1.5f);
    EXPECT_LT(Vec2::Distance(ai->transform().position(), {3, 2}), 0.01f);
    ai->livesM->DamageEnemy(100);
    EXPECT_EQ(State(ai), "Spider_Boom");
    // The bug must still exist here, since its position is read next. The two waits add up to 0.7
    // s, by which time it is gone.
    Seconds(0.3f);
    EXPECT_LT(Vec2::Distance(ai->transform().position(), {3, 2}), 0.01f) << "it blows up where it stood";
    Seconds(0.4f);
    EXPECT_FALSE(bug);
    EXPECT_EQ(Plays("BombExplosion"), 1);
}

TEST_F(BombBug, AnimationClipsCallTheBugBackToWalking) {
    EnemyAiMovement* ai = Spawn({8, 6});
    ai->enemyActive = false;  // no chase, no proximity: only the clips act
    Frames(2);
    EXPECT_EQ(State(ai), "Spider_Spawn");
    Seconds(1.05f);
    EXPECT_EQ(State(ai), "Spider_Walk") << "a second after the spawn clip began";
    // Called directly, so the hit clip plays without any damage. The checks fall halfway through
    // the clip and 0.05 s after its end.
    ai->StartHit();
    Seconds(ai->hitAnimationDuration / 2);
    EXPECT_EQ(State(ai), "Spider_Hit");
    Seconds(ai->hitAnimationDuration / 2 + 0.05f);
    EXPECT_EQ(State(ai), "Spider_Walk");
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(BombBug, TriggerDistanceIsPlayerCheckRadiusAndBlastReachIsExplosionRadius) {
    // The bug stands 2 units from the player's centre, 1.58 from its collider's edge.
    struct Case {
        float playerCheckRadius, explosionRadius;
        bool triggers, hurts;
    };
    // The two radii are swapped between the cases, one above and one below 1.58, so code that
    // mixed them up would fail both. With 1.8 and 1.0 the bug triggers but its blast falls short;
    // with 1.0 and 1.8 it must be shot, and then its blast reaches.
    for (const Case& c : {Case{1.8f, 1.0f, true, false}, Case{1.0f, 1.8f, false, true}}) {
        SCOPED_TRACE(testing::Message() << "check " << c.playerCheckRadius << ", blast " << c.explosionRadius);
        TearDown();  // a fresh scene per case
        SetUp();
        EnemyAiMovement* ai = Spawn(player->transform().position() + Vec2{2, 0});
        Agent(ai)->speed = 0;  // it stays where it is
        ai->playerCheckRadius = c.playerCheckRadius;
        ai->explosionRadius = c.explosionRadius;
        const float before = lives->currentLives, health = ai->livesM->myLives;
        Seconds(0.5f);
        EXPECT_EQ(ai->livesM->myLives < health, c.triggers) << "the proximity damage";
        if (!c.triggers) ai->livesM->DamageEnemy(100);  // shot dead where it stands
        Seconds(ai->playerDamageTime + 0.05f);
        // The blast sounds in both cases, whether or not it reaches the player.
        EXPECT_EQ(Plays("BombExplosion"), 1);
        EXPECT_FLOAT_EQ(lives->currentLives, c.hurts ? before - ai->bombEenemyDamage : before);
    }
}

TEST_F(BombBug, TintTurnsPlainWhiteOnlyWhenStoppedWithNoPlayerInItsCheckCircle) {
    struct Case {
        const char* name;
        Vec2 offset;  // from the player
        bool stopped, white;
    };
    // The second and third cases each change one condition of the first, so each condition is
    // shown to be needed for white.
    for (const Case& c : {Case{"stopped, player away", {4, 0}, true, true},
                          Case{"walking, player away", {4, 0}, false, false},
                          Case{"stopped, player in the circle", {1.2f, 0}, true, false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        EnemyAiMovement* ai = Spawn(player->transform().position() + c.offset);
        ai->animator->enabled = false;  // no clip paints over the tint
        engine::WriteField(*ai, "isExploding", true);  // no proximity blow-up either
        // Speed 0 holds the walking bug in place without stopping its agent, so distance and the
        // stopped flag vary independently.
        Agent(ai)->speed = 0;
        if (c.stopped) Agent(ai)->Stop();
        // Differs from white, so a sprite that was left alone can be told from one that was
        // repainted.
        const engine::Color tint{1, 0.3f, 0.3f, 1};
        auto* sprite = ai->gameObject().GetComponentInChildren<engine::SpriteRenderer>();
        sprite->color = tint;
        Frames(2);
        const engine::Color got = sprite->color;
        const engine::Color want = c.white ? engine::Color::White() : tint;
        EXPECT_TRUE(got == want) << got.r << " " << got.g << " " << got.b << " " << got.a;
    }
}
