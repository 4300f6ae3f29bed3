#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "PhysicsTestKit.h"
#include "engine/Reflection.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float kBodyStep = 0.02f;

// The bullets of turrets and the boss rely on this: one push in force mode leaves at
// force × step ÷ mass, however big the collider, and the push does not act again.
TEST(PhysicsBody, ForceActsOverOneStepOnly) {
    struct Case {
        float mass;
        float radius;
        Vec2 force;
    };
    const Case cases[] = {{1, 0.5f, {10, 0}}, {2, 0.5f, {10, 0}}, {0.5f, 3.0f, {0, -3}}, {4, 0.1f, {6, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mass " << c.mass << " radius " << c.radius);
        World w;
        GameObject* o = Asleep(w, "Bullet", {1, 1});
        auto* rb = o->AddComponent<Rigidbody2D>();
        rb->mass = c.mass;
        o->AddComponent<CircleCollider>()->radius = c.radius;
        o->SetActive(true);

        rb->AddForce(c.force);  // ForceMode::Force is the default
        EXPECT_EQ(rb->velocity(), Vec2(0, 0)) << "a force waits for the step";
        w.Frame(kBodyStep);
        const Vec2 expected = c.force * (kBodyStep / c.mass);
        EXPECT_NEAR(rb->velocity().x, expected.x, 1e-5f);
        EXPECT_NEAR(rb->velocity().y, expected.y, 1e-5f);
        // The new speed carried the object through the step and was written back.
        EXPECT_NEAR(o->transform().position().x, 1 + expected.x * kBodyStep, 1e-5f);
        EXPECT_NEAR(o->transform().position().y, 1 + expected.y * kBodyStep, 1e-5f);

        w.Frame(kBodyStep);
        EXPECT_NEAR(rb->velocity().x, expected.x, 1e-5f) << "the force was cleared after its step";
        EXPECT_NEAR(rb->velocity().y, expected.y, 1e-5f);
    }
}

TEST(PhysicsBody, ImpulseChangesVelocityAtOnce) {
    struct Case {
        float mass;
        Vec2 start;
        Vec2 impulse;
    };
    const Case cases[] = {{1, {0, 0}, {3, 0}}, {4, {1, 1}, {-8, 2}}, {0.25f, {0, -2}, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mass " << c.mass);
        World w;
        GameObject* o = Asleep(w, "Ball", {});
        auto* rb = o->AddComponent<Rigidbody2D>();
        rb->mass = c.mass;
        o->AddComponent<BoxCollider>()->size = {3, 1};
        o->SetActive(true);
        rb->SetVelocity(c.start);

        rb->AddForce(c.impulse, ForceMode::Impulse);
        const Vec2 expected = c.start + c.impulse / c.mass;
        EXPECT_NEAR(rb->velocity().x, expected.x, 1e-5f);
        EXPECT_NEAR(rb->velocity().y, expected.y, 1e-5f);
        w.Frame(kBodyStep);
        EXPECT_NEAR(rb->velocity().x, expected.x, 1e-5f);
        EXPECT_NEAR(rb->velocity().y, expected.y, 1e-5f);
    }
}

// Linear drag is Box2D's damping: v ← v / (1 + step × drag) each step. A value changed after
// the body was made counts from the next step.
TEST(PhysicsBody, DragDampsVelocityEachStep) {
    const float drags[] = {0, 1, 5, 20};
    for (float drag : drags) {
        SCOPED_TRACE(testing::Message() << "drag " << drag);
        World w;
        Rigidbody2D* rb = Ball(w, "Ball", {}, {4, -2});
        rb->linearDrag = drag;
        w.Frame(kBodyStep);
        const float k = 1.0f / (1.0f + kBodyStep * drag);
        EXPECT_NEAR(rb->velocity().x, 4 * k, 1e-5f);
        EXPECT_NEAR(rb->velocity().y, -2 * k, 1e-5f);
        w.Frame(kBodyStep);
        EXPECT_NEAR(rb->velocity().x, 4 * k * k, 1e-5f);
    }
}

TEST(PhysicsBody, ForcesAndVelocitySetBeforeWakingArePassedOn) {
    World w;
    GameObject* o = Asleep(w, "Ball", {});
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->mass = 2;
    rb->SetVelocity({1, 0});
    rb->AddForce({0, 4}, ForceMode::Impulse);
    rb->AddForce({20, 0});
    o->AddComponent<CircleCollider>();
    o->SetActive(true);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, 2, 1e-6f);
    w.Frame(kBodyStep);
    EXPECT_NEAR(rb->velocity().x, 1 + 20 * kBodyStep / 2, 1e-5f);
}

TEST(PhysicsBody, TransformWriteTeleportsAndKeepsVelocity) {
    World w;
    Rigidbody2D* rb = Ball(w, "Ball", {0, 0}, {1, 0});
    rb->transform().SetPosition({5, 5});
    EXPECT_EQ(rb->position(), Vec2(5, 5)) << "the body moved at once";
    EXPECT_EQ(Physics2D::Raycast({5, 10}, {0, -1}, 20).gameObject, &rb->gameObject());
    EXPECT_FALSE(Physics2D::Raycast({0, 10}, {0, -1}, 20)) << "nothing left at the old place";

    rb->transform().SetRotation(90);
    EXPECT_NEAR(rb->rotation(), 90, 1e-4f);
    w.Frame(kBodyStep);
    EXPECT_NEAR(rb->transform().position().x, 5 + 1 * kBodyStep, 1e-5f);
    EXPECT_NEAR(rb->transform().position().y, 5, 1e-5f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

// Doors are walls without a body that code slides a little every frame.
TEST(PhysicsBody, StaticColliderFollowsItsObject) {
    World w;
    GameObject* room = Asleep(w, "Room", {0, 0});
    room->SetActive(true);
    BoxCollider* door = Wall(w, "Door", {10, 0}, {1, 4}, 0, room);
    ASSERT_EQ(door->attachedRigidbody(), nullptr);

    RaycastHit hit = Physics2D::Raycast({0, 0}, {1, 0}, 50);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.x, 9.5f, 1e-4f);

    door->transform().SetLocalPosition({5, 0});
    hit = Physics2D::Raycast({0, 0}, {1, 0}, 50);
    ASSERT_TRUE(hit) << "a query right after the write sees the door where it is now";
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-4f);

    room->transform().SetPosition({-2, 0});  // the parent moves, the door with it
    hit = Physics2D::Raycast({-10, 0}, {1, 0}, 50);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-4f);

    // Box2D's own body moved too: a ball resting where the door slides to is hit by it, even
    // after resting long enough for Box2D to put it to sleep.
    Rigidbody2D* ball = Ball(w, "Ball", {0, 3});
    auto* heard = ball->gameObject().AddComponent<Listener>();
    Frames(w, 60);
    ASSERT_FALSE(ball->body()->IsAwake());
    for (float x = 2.5f; x >= -2.0f; x -= 0.5f) {
        door->transform().SetLocalPosition({x, 3});
        w.Frame(kBodyStep);
    }
    EXPECT_EQ(heard->CollidedWith(), std::vector<std::string>{"Door"});
}

TEST(PhysicsBody, DeactivatedObjectLeavesTheSimulation) {
    World w;
    Rigidbody2D* rb = Ball(w, "Ball", {0, 0}, {2, 0});
    ASSERT_TRUE(rb->body()->IsEnabled());

    rb->gameObject().SetActive(false);
    EXPECT_FALSE(rb->body()->IsEnabled());
    EXPECT_FALSE(Physics2D::Raycast({0, 5}, {0, -1}, 10)) << "a ray passes where it was";
    const Vec2 before = rb->transform().position();
    Frames(w, 5);
    EXPECT_EQ(rb->transform().position(), before);

    rb->gameObject().SetActive(true);
    EXPECT_TRUE(rb->body()->IsEnabled());
    EXPECT_TRUE(Physics2D::Raycast({before.x, 5}, {0, -1}, 10));
    w.Frame(kBodyStep);
    EXPECT_NEAR(rb->transform().position().x, before.x + 2 * kBodyStep, 1e-5f) << "it goes on as it was";
}

// Whatever the order in which a collider and its body wake, the collider ends on the body.
TEST(PhysicsBody, ColliderJoinsItsBodyInAnyOrder) {
    enum class Setup { ColliderListedFirst, BodyListedFirst, ColliderOnChild, BodyAddedToActiveParentLater };
    const Setup setups[] = {Setup::ColliderListedFirst, Setup::BodyListedFirst, Setup::ColliderOnChild,
                            Setup::BodyAddedToActiveParentLater};
    for (Setup s : setups) {
        SCOPED_TRACE(testing::Message() << "setup " << static_cast<int>(s));
        World w;
        GameObject* o = Asleep(w, "Player", {0, 0});
        Rigidbody2D* rb = nullptr;
        CircleCollider* col = nullptr;
        switch (s) {
            case Setup::ColliderListedFirst:
                col = o->AddComponent<CircleCollider>();
                rb = o->AddComponent<Rigidbody2D>();
                o->SetActive(true);
                break;
            case Setup::BodyListedFirst:
                rb = o->AddComponent<Rigidbody2D>();
                col = o->AddComponent<CircleCollider>();
                o->SetActive(true);
                break;
            case Setup::ColliderOnChild: {
                GameObject* child = w.CreateObject("Child", o);
                col = child->AddComponent<CircleCollider>();
                rb = o->AddComponent<Rigidbody2D>();
                o->SetActive(true);
                break;
            }
            case Setup::BodyAddedToActiveParentLater: {
                o->SetActive(true);
                GameObject* child = w.CreateObject("Child", o);
                col = child->AddComponent<CircleCollider>();  // wakes now, with no body anywhere
                EXPECT_EQ(col->attachedRigidbody(), nullptr);
                rb = o->AddComponent<Rigidbody2D>();
                break;
            }
        }
        w.Frame(kBodyStep);
        EXPECT_EQ(col->attachedRigidbody(), rb);
        ASSERT_EQ(col->fixtures().size(), 1u);
        EXPECT_EQ(col->fixtures()[0]->GetBody(), rb->body());
        // It moves with the body.
        rb->SetVelocity({10, 0});
        w.Frame(kBodyStep);
        RaycastHit hit = Physics2D::Raycast({0.2f, 5}, {0, -1}, 10);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.collider, col);
        EXPECT_NEAR(hit.point.x, 0.2f, 1e-4f);
        EXPECT_FALSE(Physics2D::Raycast({-0.45f, 5}, {0, -1}, 10));
    }
}

TEST(PhysicsBody, SceneFileFieldsReachTheBody) {
    World w;
    GameObject* o = Asleep(w, "Lift", {0, 0});
    auto* rb = o->AddComponent<Rigidbody2D>();
    o->AddComponent<BoxCollider>();
    WriteField(*rb, "bodyType", "kinematic");
    WriteField(*rb, "velocity", json::array({0, 3}));
    WriteField(*rb, "freezeRotation", true);
    o->SetActive(true);
    EXPECT_EQ(rb->body()->GetType(), b2_kinematicBody);
    EXPECT_TRUE(rb->body()->IsFixedRotation());
    EXPECT_EQ(ReadField(*rb, "velocity"), json::array({0.0, 3.0}));
    EXPECT_EQ(ReadField(*rb, "bodyType"), "kinematic");

    // Changed while running: from the next step on.
    WriteField(*rb, "bodyType", "static");
    w.Frame(kBodyStep);
    EXPECT_EQ(rb->body()->GetType(), b2_staticBody);
    EXPECT_THROW(WriteField(*rb, "bodyType", "floating"), ReflectError);
    CallMethod(*rb, "AddForce", {json::array({1, 0}), "Impulse"});  // a static body ignores it
    EXPECT_EQ(rb->velocity(), Vec2(0, 0));
}

TEST(PhysicsBody, KinematicMovePositionArrivesInOneStep) {
    World w;
    GameObject* o = Asleep(w, "Platform", {0, 0});
    auto* rb = o->AddComponent<Rigidbody2D>();
    rb->bodyType = BodyType::Kinematic;
    o->AddComponent<BoxCollider>();
    o->SetActive(true);
    rb->MovePosition({0.5f, -0.25f});
    w.Frame(kBodyStep);
    EXPECT_NEAR(o->transform().position().x, 0.5f, 1e-5f);
    EXPECT_NEAR(o->transform().position().y, -0.25f, 1e-5f);
    EXPECT_EQ(rb->velocity(), Vec2(0, 0)) << "the move lends a velocity for its step only";
}

// The player's shield is a child collider: its fixture sits on the player's body, placed by
// the child's pose relative to the player, scaled by its lossy scale.
TEST(PhysicsBody, ChildColliderIsPlacedRelativeToTheBody) {
    World w;
    GameObject* player = Asleep(w, "Player", {2, 0});
    player->transform().SetLocalRotation(90);
    player->transform().SetLocalScale({2, 2});
    auto* rb = player->AddComponent<Rigidbody2D>();
    GameObject* shield = Asleep(w, "Shield", {1, 0}, 3, player);
    shield->SetActive(true);
    shield->AddComponent<CircleCollider>()->radius = 0.5f;
    player->SetActive(true);

    // Local (1, 0) under scale 2 and a quarter turn: (2, 2) in the world; radius 1.
    RaycastHit hit = Physics2D::Raycast({2, 10}, {0, -1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject, shield);
    EXPECT_EQ(hit.layer, 3);
    EXPECT_NEAR(hit.point.y, 3, 1e-4f);

    rb->SetVelocity({0, -50});  // moves 1 unit per step
    w.Frame(kBodyStep);
    hit = Physics2D::Raycast({2, 10}, {0, -1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 2, 1e-4f) << "the child's fixture rides on the parent's body";
    EXPECT_NEAR(shield->transform().position().y, 1, 1e-4f);
}

// Turns and walks its object by writing its transform, the way the player's movement does:
// the rotation in every physics step, the position in every frame.
class Wander : public Component {
public:
    float degreesPerSecond = 0;
    Vec2 stepPerFrame{};
    void FixedUpdate() override {
        GetComponent<Rigidbody2D>()->SetRotation(transform().rotation() + degreesPerSecond * kBodyStep);
    }
    void Update() override { transform().SetPosition(transform().position() + stepPerFrame); }
};

// A child with a moving body of its own (the player's shot) is driven by that body; writing an
// ancestor's transform moves only children without one, and static ones, which follow.
TEST(PhysicsBody, ChildWithAMovingBodyIgnoresItsAncestorsAndOthersFollow) {
    struct Case {
        const char* name;
        bool hasBody;
        BodyType type;
        bool driven;
        Vec2 velocity{};
    };
    const Case cases[] = {{"dynamic", true, BodyType::Dynamic, true, {3, -1}},
                          {"kinematic", true, BodyType::Kinematic, true, {-2, 2}},
                          // at rest long enough to fall asleep while the parent moves on
                          {"resting kinematic", true, BodyType::Kinematic, true},
                          {"static", true, BodyType::Static, false},
                          {"no body", false, BodyType::Dynamic, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        GameObject* parent = Asleep(w, "Parent", {0, 0}, 7);
        parent->AddComponent<Rigidbody2D>()->freezeRotation = true;
        parent->AddComponent<CircleCollider>()->radius = 0.4f;
        auto* wander = parent->AddComponent<Wander>();
        wander->degreesPerSecond = 270;
        wander->stepPerFrame = {0.01f, 0.02f};
        parent->SetActive(true);
        parent->GetComponent<Rigidbody2D>()->SetVelocity({1, 0.5f});
        w.Frame(kBodyStep);

        GameObject* child = Asleep(w, "Child", {0, 1}, 8, parent);
        child->transform().SetLocalRotation(30);
        Rigidbody2D* body = nullptr;
        if (c.hasBody) {
            body = child->AddComponent<Rigidbody2D>();
            body->bodyType = c.type;
            body->freezeRotation = true;
        }
        child->AddComponent<CircleCollider>()->radius = 0.1f;
        GameObject* grandchild = Asleep(w, "Grandchild", {0, 0.5f}, 8, child);
        grandchild->SetActive(true);
        child->SetActive(true);
        const Vec2 velocity = c.velocity;
        if (body && c.driven) body->SetVelocity(velocity);
        const Vec2 launch = child->transform().position();
        const float launchRotation = child->transform().rotation();
        const Vec2 local = child->transform().localPosition();

        const int steps = 40;
        for (int i = 0; i < steps - 1; ++i) w.Frame(kBodyStep);
        // Last, a step in which no code writes the parent: its body alone carries it on.
        wander->enabled = false;
        w.Frame(kBodyStep);

        const Vec2 at = child->transform().position();
        if (c.driven) {
            const Vec2 expected = launch + velocity * (steps * kBodyStep);
            EXPECT_NEAR(at.x, expected.x, 1e-3f);
            EXPECT_NEAR(at.y, expected.y, 1e-3f);
            EXPECT_NEAR(child->transform().rotation(), launchRotation, 1e-3f);
            EXPECT_NEAR(body->velocity().x, velocity.x, 1e-4f);
            EXPECT_NEAR(body->velocity().y, velocity.y, 1e-4f);
            EXPECT_NEAR(body->position().x, expected.x, 1e-3f) << "body and object agree";
        } else {
            const Vec2 expected = parent->transform().TransformPoint(local);
            EXPECT_NEAR(at.x, expected.x, 1e-4f);
            EXPECT_NEAR(at.y, expected.y, 1e-4f);
            EXPECT_NEAR(child->transform().rotation(), parent->transform().rotation() + 30, 1e-3f);
            EXPECT_GT((at - launch).Length(), 0.5f) << "the parent took it along";
        }
        // Whatever moves the child takes its own children along.
        const Vec2 g = child->transform().TransformPoint({0, 0.5f});
        EXPECT_NEAR(grandchild->transform().position().x, g.x, 1e-4f);
        EXPECT_NEAR(grandchild->transform().position().y, g.y, 1e-4f);
        // The child's collider is where its object is.
        const RaycastHit hit = Physics2D::Raycast(at + Vec2{-2, 0}, {1, 0}, 4, Mask({8}));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.gameObject, child);
        EXPECT_NEAR(hit.point.y, at.y, 1e-3f);
    }
}

TEST(PhysicsBody, DestroyedBodyLeavesItsCollidersAsStaticOnes) {
    World w;
    Rigidbody2D* rb = Ball(w, "Crate", {0, 0});
    auto* col = rb->GetComponent<CircleCollider>();
    w.Destroy(rb);
    w.Frame(kBodyStep);
    EXPECT_EQ(col->gameObject().GetComponent<Rigidbody2D>(), nullptr);
    EXPECT_EQ(col->attachedRigidbody(), nullptr);
    RaycastHit hit = Physics2D::Raycast({0, 5}, {0, -1}, 10);
    ASSERT_TRUE(hit) << "the collider is still there, as a wall";
    EXPECT_EQ(hit.collider, col);
    col->transform().SetPosition({3, 0});
    EXPECT_TRUE(Physics2D::Raycast({3, 5}, {0, -1}, 10)) << "and follows its object as walls do";
}

}  // namespace
