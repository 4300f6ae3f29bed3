#include "engine/physics/PhysicsWorld.h"

namespace engine {
PhysicsWorld::PhysicsWorld(World&) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}
void PhysicsWorld::DeliverEvents() {}
}  // namespace engine
