#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "PhysicsTestKit.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float kStep = 0.02f;

TEST(PhysicsContacts, BothSidesHearOfTheOtherWithPointAndNormal) {
    World w;
    Rigidbody2D* a = Ball(w, "A", {-2, 0}, {5, 0}, 4);
    Rigidbody2D* b = Ball(w, "B", {2, 0}, {-5, 0}, 6);
    a->gameObject().tag = "Left";
    b->gameObject().tag = "Right";
    auto* ha = a->gameObject().AddComponent<Listener>();
    auto* hb = b->gameObject().AddComponent<Listener>();
    Frames(w, 30);

    ASSERT_EQ(ha->collisions.size(), 1u);
    ASSERT_EQ(hb->collisions.size(), 1u);
    EXPECT_TRUE(ha->triggers.empty());
    const Heard& toA = ha->collisions[0];
    const Heard& toB = hb->collisions[0];
    EXPECT_EQ(toA.other, "B");
    EXPECT_EQ(toA.layer, 6);
    EXPECT_EQ(toA.tag, "Right");
    EXPECT_EQ(toB.other, "A");
    EXPECT_EQ(toB.layer, 4);
    EXPECT_EQ(toB.tag, "Left");
    EXPECT_NEAR(toA.point.x, 0, 0.15f);
    EXPECT_NEAR(toA.point.y, 0, 1e-4f);
    // The normal points from the other collider towards the one that hears.
    EXPECT_NEAR(toA.normal.x, -1, 1e-4f);
    EXPECT_NEAR(toB.normal.x, 1, 1e-4f);
}

// The shield is a child of the player on its own layer: a bullet touching it is reported to
// the shield as layer 3, and the player object (the body's owner) hears nothing.
TEST(PhysicsContacts, ChildColliderHearsAsItselfAndTheParentDoesNot) {
    struct Case {
        bool trigger;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.trigger ? "trigger shield" : "solid shield");
        World w;
        GameObject* player = Asleep(w, "Player", {0, 0}, 7);
        player->AddComponent<Rigidbody2D>();
        player->AddComponent<CircleCollider>()->radius = 0.5f;
        auto* heardByPlayer = player->AddComponent<Listener>();
        GameObject* shield = Asleep(w, "Shield", {1.5f, 0}, 3, player);
        shield->SetActive(true);
        auto* shieldBox = shield->AddComponent<BoxCollider>();
        shieldBox->size = {0.5f, 3};
        shieldBox->isTrigger = c.trigger;
        auto* heardByShield = shield->AddComponent<Listener>();
        player->SetActive(true);
        ASSERT_EQ(shieldBox->attachedRigidbody(), player->GetComponent<Rigidbody2D>());

        Rigidbody2D* bullet = Ball(w, "Bullet", {6, 0}, {-10, 0}, 9, 0.2f);
        auto* heardByBullet = bullet->gameObject().AddComponent<Listener>();
        Frames(w, 40);

        const auto& shieldHeard = c.trigger ? heardByShield->triggers : heardByShield->collisions;
        const auto& bulletHeard = c.trigger ? heardByBullet->triggers : heardByBullet->collisions;
        ASSERT_EQ(shieldHeard.size(), 1u);
        EXPECT_EQ(shieldHeard[0].other, "Bullet");
        EXPECT_EQ(shieldHeard[0].layer, 9);
        ASSERT_FALSE(bulletHeard.empty());
        EXPECT_EQ(bulletHeard[0].other, "Shield");
        EXPECT_EQ(bulletHeard[0].layer, 3) << "the fixture carries the child's layer, not the body's";
        EXPECT_TRUE(heardByPlayer->triggers.empty()) << "not sent to the parent";
        if (c.trigger) {
            // Passed through the trigger and then hit the player's own collider.
            ASSERT_EQ(heardByPlayer->collisions.size(), 1u);
            EXPECT_EQ(heardByPlayer->collisions[0].other, "Bullet");
            EXPECT_EQ(heardByBullet->CollidedWith(), std::vector<std::string>{"Player"});
        } else {
            EXPECT_TRUE(heardByPlayer->collisions.empty()) << "the shield stopped the bullet";
        }
    }
}

// Contacts are per fixture, each with its own object's layer: a small trigger anywhere along
// the shield (0.32 to 0.92 out from the player's centre) meets layer 3, and the body's layer 7
// only within the body's reach, while the player keeps writing its turned rotation.
TEST(PhysicsContacts, ATriggerAnywhereAlongAChildFixtureMeetsTheChildsLayer) {
    struct Case {
        float out;  // the trigger's distance from the player's centre, along the shield
        std::vector<int> layers;
    };
    const Case cases[] = {{0.2f, {7}},    {0.4f, {3, 7}}, {0.5f, {3}}, {0.6f, {3}},
                          {0.75f, {3}},   {0.9f, {3}},    {1.05f, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        World w;
        GameObject* player = Asleep(w, "Player", {2, 1}, 7);
        player->AddComponent<Rigidbody2D>()->freezeRotation = true;
        player->AddComponent<CircleCollider>()->radius = 0.42f;
        GameObject* shield = Asleep(w, "Shield", {0, 0.62f}, 3, player);
        shield->SetActive(true);
        shield->AddComponent<CircleCollider>()->radius = 0.3f;
        player->SetActive(true);
        w.Frame(kStep);
        player->transform().SetRotation(135);  // turned after it woke, as the movement turns it
        w.Frame(kStep);
        const Vec2 along = (shield->transform().position() - player->transform().position()).Normalized();
        ASSERT_NEAR(along.x, -0.7071f, 1e-4f);

        GameObject* probe = Asleep(w, "Probe", player->transform().position() + along * c.out, 12);
        auto* zone = probe->AddComponent<CircleCollider>();
        zone->radius = 0.03f;
        zone->isTrigger = true;
        auto* heard = probe->AddComponent<Listener>();
        probe->SetActive(true);
        for (int i = 0; i < 3; ++i) {
            player->transform().SetRotation(135);
            w.Frame(kStep);
        }
        std::vector<int> layers;
        for (const Heard& h : heard->triggers) layers.push_back(h.layer);
        std::sort(layers.begin(), layers.end());
        EXPECT_EQ(layers, c.layers);
    }
}

TEST(PhysicsContacts, StaticTriggerZoneSeesABodyEnter) {
    World w;
    BoxCollider* zone = Wall(w, "Exit", {3, 0}, {1, 1});
    zone->isTrigger = true;
    auto* heardByZone = zone->gameObject().AddComponent<Listener>();
    Rigidbody2D* player = Ball(w, "Player", {0, 0}, {5, 0}, 7);
    player->gameObject().tag = "Player";
    Frames(w, 40);
    ASSERT_EQ(heardByZone->triggers.size(), 1u);
    EXPECT_EQ(heardByZone->triggers[0].tag, "Player");
    EXPECT_TRUE(heardByZone->collisions.empty());
    EXPECT_NEAR(player->velocity().x, 5, 1e-4f) << "a trigger pushes nothing";
}

// Counts the contacts its object hears of into a number outside it, which outlives it.
class Counter : public Component {
public:
    int* count = nullptr;
    void OnCollisionEnter(const Collision&) override { ++*count; }
};

// Hooks go only to components that are awake, enabled and not about to be destroyed.
TEST(PhysicsContacts, OnlyLiveComponentsAreCalled) {
    enum class State { Enabled, Disabled, DestroyPending, ObjectDestroyPending };
    struct Case {
        State state;
        int heard;       // by the component in that state
        int heardByB;    // by the other side, which is always live
    };
    const Case cases[] = {{State::Enabled, 1, 1}, {State::Disabled, 0, 1}, {State::DestroyPending, 0, 1},
                          {State::ObjectDestroyPending, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        World w;
        // Overlapping from the start: the contact begins in the first step.
        Rigidbody2D* a = Ball(w, "A", {-0.45f, 0});
        Rigidbody2D* b = Ball(w, "B", {0.45f, 0});
        int heard = 0, heardByB = 0;
        auto* counter = a->gameObject().AddComponent<Counter>();
        counter->count = &heard;
        b->gameObject().AddComponent<Counter>()->count = &heardByB;
        if (c.state == State::Disabled) counter->enabled = false;
        if (c.state == State::DestroyPending) w.Destroy(counter);
        if (c.state == State::ObjectDestroyPending) w.Destroy(&a->gameObject());
        w.Frame(kStep);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(heardByB, c.heardByB);
    }
}

// Deactivates another object when it hears of any contact.
// Deactivates another object when it hears of any contact, and puts a new collider in the
// world far away (it takes over the freed fixture slot).
class Deactivator : public Component {
public:
    GameObject* victim = nullptr;
    int heard = 0;
    void OnCollisionEnter(const Collision&) override {
        ++heard;
        victim->SetActive(false);
        world().CreateObject("Newcomer")->AddComponent<CircleCollider>();
    }
};

// Y and Z are hit by X in the same step; whichever hears first switches the other off, which
// removes its fixture before its own event is delivered: that event is dropped for both sides.
TEST(PhysicsContacts, EventWhoseFixtureWentAwayIsDropped) {
    World w;
    Rigidbody2D* x = Ball(w, "X", {0, 0}, {}, 0, 1.0f);
    auto* heardByX = x->gameObject().AddComponent<Listener>();
    GameObject* y = Asleep(w, "Y", {-1.4f, 0});
    GameObject* z = Asleep(w, "Z", {1.4f, 0});
    auto* dy = y->AddComponent<Deactivator>();
    auto* dz = z->AddComponent<Deactivator>();
    dy->victim = z;
    dz->victim = y;
    y->AddComponent<BoxCollider>();
    z->AddComponent<BoxCollider>();
    y->SetActive(true);
    z->SetActive(true);
    w.Frame(kStep);

    EXPECT_EQ(dy->heard + dz->heard, 1);
    ASSERT_EQ(heardByX->collisions.size(), 1u);
    EXPECT_EQ(heardByX->collisions[0].other, dy->heard ? "Y" : "Z") << "never the newcomer in the old slot";
}

TEST(PhysicsContacts, DestroyedObjectIsGoneFromTheWorld) {
    World w;
    BoxCollider* wall = Wall(w, "Wall", {3, 0}, {1, 4});
    Rigidbody2D* ball = Ball(w, "Ball", {0, 0}, {10, 0});
    auto* heard = ball->gameObject().AddComponent<Listener>();
    w.Destroy(&wall->gameObject());
    w.Frame(kStep);
    EXPECT_FALSE(Physics2D::Raycast({3, 5}, {0, -1}, 10)) << "its fixtures went with it";
    Frames(w, 30);
    EXPECT_TRUE(heard->collisions.empty());
    EXPECT_GT(ball->transform().position().x, 4) << "the ball flew through where it stood";
}

// A ball landing on the joint of an edge chain touches two segments: one event.
TEST(PhysicsContacts, EdgeChainReportsOncePerBody) {
    World w;
    GameObject* floor = Asleep(w, "Floor", {0, 0});
    floor->AddComponent<EdgeCollider>()->points = {{-2, 0}, {0, 0}, {2, 0}};
    floor->SetActive(true);
    Rigidbody2D* ball = Ball(w, "Ball", {0, 2}, {0, -10});
    auto* heard = ball->gameObject().AddComponent<Listener>();
    Frames(w, 20);
    EXPECT_EQ(heard->CollidedWith(), std::vector<std::string>{"Floor"});
    EXPECT_GT(ball->transform().position().y, 0.4f) << "an edge is solid";
}

}  // namespace

// A collider that changes size while it touches (an animation pulsing its scale) is rebuilt;
// the touch goes on and must not be heard again. Growing into a new collider still is.
TEST(PhysicsContacts, ResizingATouchingColliderIsNoNewTouch) {
    World w;
    BoxCollider* zone = Wall(w, "Zone", {0, 0}, {2, 2});
    zone->isTrigger = true;
    auto* heard = zone->gameObject().AddComponent<Listener>();
    Rigidbody2D* bug = Ball(w, "Bug", {0, 0});
    Wall(w, "Far", {3, 0}, {1, 1});
    auto* bugHeard = bug->gameObject().AddComponent<Listener>();
    Frames(w, 2);
    ASSERT_EQ(heard->triggers.size(), 1u);
    for (float s : {1.15f, 1.0f, 1.3f, 1.0f}) {
        bug->gameObject().transform().SetLocalScale({s, s});
        Frames(w, 2);
    }
    EXPECT_EQ(heard->triggers.size(), 1u) << "the pulse is not a new entry";
    EXPECT_TRUE(bugHeard->collisions.empty());
    bug->gameObject().transform().SetLocalScale({5, 5});  // now reaches the far wall
    Frames(w, 2);
    EXPECT_EQ(bugHeard->collisions.size(), 1u);
    EXPECT_EQ(heard->triggers.size(), 1u);
}
