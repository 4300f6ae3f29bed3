// Two bullets meet outside Box2D's time-of-impact solver: the bridge sweeps their circles over
// each step. They must still hear of every touch, once, even when they cross within one step,
// and Box2D must hold no contact between them.
#include <gtest/gtest.h>

#include <string>

#include "PhysicsTestKit.h"

using namespace engine;
using namespace physics_test;

namespace {

Rigidbody2D* Bullet(World& w, const std::string& name, Vec2 at, Vec2 velocity, int layer = 9, float radius = 0.15f) {
    GameObject* o = Asleep(w, name, at, layer);
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->bullet = true;
    rb->mass = 0.1f;
    o->AddComponent<CircleCollider>()->radius = radius;
    rb->SetVelocity(velocity);
    o->SetActive(true);
    return rb;
}

// A Box2D contact between the two bodies, touching or not.
bool Box2DPairs(const Rigidbody2D* a, const Rigidbody2D* b) {
    for (b2ContactEdge* e = a->body()->GetContactList(); e; e = e->next)
        if (e->other == b->body()) return true;
    return false;
}

TEST(BulletPairs, EveryTouchIsHeardOnceWhateverTheSpeed) {
    struct Case {
        const char* what;
        Vec2 aAt, aVel, bAt, bVel;
        int frames;
        int touches;  // heard by each of the two
    };
    // One fixed step is 0.02 s; the two circles reach 0.3 together.
    const Case cases[] = {
        {"head-on, slow", {-1, 0}, {5, 0}, {1, 0}, {-5, 0}, 20, 1},
        // 100 units a second each (Box2D's top speed, 2 units a step): 2 units apart at the
        // start of a step and 2 apart, crossed, at its end, never overlapping at a step's end.
        {"crossing within one step", {-1, 0}, {100, 0}, {1, 0}, {-100, 0}, 1, 1},
        {"crossing paths at right angles", {-1, 0}, {100, 0}, {0, -1}, {0, 100}, 2, 1},
        {"passing wide", {-2, 0}, {100, 0}, {2, 0.35f}, {-100, 0}, 3, 0},
        {"overlapping from the start, staying together", {0, 0}, {1, 0}, {0.1f, 0}, {1, 0}, 20, 1},
        {"one standing, one overtaking it", {0, 0}, {0, 0}, {-3, 0}, {50, 0}, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Rigidbody2D* a = Bullet(w, "A", c.aAt, c.aVel);
        Rigidbody2D* b = Bullet(w, "B", c.bAt, c.bVel);
        auto* ha = a->gameObject().AddComponent<Listener>();
        auto* hb = b->gameObject().AddComponent<Listener>();
        for (int i = 0; i < c.frames; ++i) w.Frame(0.02f);
        ASSERT_EQ(static_cast<int>(ha->collisions.size()), c.touches);
        ASSERT_EQ(static_cast<int>(hb->collisions.size()), c.touches);
        EXPECT_FALSE(Box2DPairs(a, b)) << "the pair is the bridge's, not Box2D's";
        if (c.touches == 0) continue;
        EXPECT_EQ(ha->collisions[0].other, "B");
        EXPECT_EQ(ha->collisions[0].layer, 9);
        EXPECT_EQ(hb->collisions[0].other, "A");
        EXPECT_TRUE(ha->triggers.empty());
        // The normal points from the other one towards the one that hears, as for any contact.
        const Vec2 n = ha->collisions[0].normal;
        EXPECT_NEAR(n.Length(), 1, 1e-4f);
        EXPECT_NEAR(hb->collisions[0].normal.x, -n.x, 1e-4f);
        EXPECT_NEAR(hb->collisions[0].normal.y, -n.y, 1e-4f);
    }
}

TEST(BulletPairs, TheHeadOnTouchIsWhereTheyMeet) {
    World w;
    Rigidbody2D* a = Bullet(w, "A", {-1, 0}, {100, 0});
    Rigidbody2D* b = Bullet(w, "B", {1, 0}, {-100, 0});
    auto* ha = a->gameObject().AddComponent<Listener>();
    w.Frame(0.02f);
    ASSERT_EQ(ha->collisions.size(), 1u);
    EXPECT_NEAR(ha->collisions[0].point.x, 0, 1e-3f);
    EXPECT_NEAR(ha->collisions[0].point.y, 0, 1e-4f);
    EXPECT_NEAR(ha->collisions[0].normal.x, -1, 1e-4f);
    (void)b;
}

// What keeps a pair out of the sweep keeps it out of contact altogether: the layer matrix; and
// a pair that is not two bullets is Box2D's as before.
TEST(BulletPairs, TheLayerMatrixAndTheBulletFlagDecide) {
    {
        SCOPED_TRACE("layers that ignore each other");
        World w;
        w.physics().IgnoreLayerCollision(4, 5);
        Rigidbody2D* a = Bullet(w, "A", {-1, 0}, {5, 0}, 4);
        Rigidbody2D* b = Bullet(w, "B", {1, 0}, {-5, 0}, 5);
        auto* ha = a->gameObject().AddComponent<Listener>();
        Frames(w, 30);
        EXPECT_TRUE(ha->collisions.empty());
        (void)b;
    }
    {
        SCOPED_TRACE("a bullet and a plain ball");
        World w;
        Rigidbody2D* a = Bullet(w, "A", {-1, 0}, {5, 0});
        Rigidbody2D* b = Ball(w, "B", {1, 0}, {-5, 0}, 9, 0.15f);
        auto* ha = a->gameObject().AddComponent<Listener>();
        Frames(w, 30);
        ASSERT_EQ(ha->collisions.size(), 1u);
        EXPECT_TRUE(Box2DPairs(a, b)) << "Box2D's contact, with its own time of impact";
    }
    {
        SCOPED_TRACE("the flag turned on while they overlap");
        World w;
        Rigidbody2D* a = Bullet(w, "A", {0, 0}, {});
        Rigidbody2D* b = Ball(w, "B", {0.2f, 0}, {}, 9, 0.15f);
        Frames(w, 2);
        ASSERT_TRUE(Box2DPairs(a, b));
        b->bullet = true;
        Frames(w, 2);
        EXPECT_FALSE(Box2DPairs(a, b)) << "the contact is dropped once both are bullets";
    }
}

// A bullet that moves at a level's speed still stops at a thin wall and at the player: those
// pairs keep Box2D's continuous collision.
TEST(BulletPairs, BulletsStillStopAtWallsAndBodies) {
    World w;
    Wall(w, "Wall", {2, 0}, {0.02f, 4}, 6);
    Rigidbody2D* fast = Bullet(w, "Fast", {0, 0}, {100, 0});
    auto* heard = fast->gameObject().AddComponent<Listener>();
    Frames(w, 5);
    ASSERT_EQ(heard->CollidedWith(), std::vector<std::string>{"Wall"});
    EXPECT_LT(fast->position().x, 2) << "did not pass the wall";

    Rigidbody2D* player = Ball(w, "Player", {-3, 0}, {}, 7, 0.42f);
    Rigidbody2D* shot = Bullet(w, "Shot", {0, 0}, {-100, 0});
    auto* heardByShot = shot->gameObject().AddComponent<Listener>();
    Frames(w, 5);
    ASSERT_EQ(heardByShot->CollidedWith(), std::vector<std::string>{"Player"});
    EXPECT_GT(shot->position().x, player->position().x) << "did not pass through the player";
}

}  // namespace
