#pragma once
// The Box2D bridge of one scene. (Contract used by the runtime core; see the physics folder.)
namespace engine {
class World;
class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    // One fixed step: the physics step, then bodies write their transforms back; contacts
    // and triggers are collected, and delivered by DeliverEvents.
    void Step(float dt);
    void DeliverEvents();
};
}  // namespace engine
