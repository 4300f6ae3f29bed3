/*
 * Stores the navigation settings and places the box walls, but builds no mesh: callers run the
 * navigation build afterwards.
 */
#pragma once
// The level-sized floor the navigation benchmarks run on: 60 × 40 units with twelve walls.
#include <string>

#include "engine/World.h"
#include "engine/physics/BoxCollider.h"

namespace bench {

inline void MakeLevel(engine::World& world, float agentRadius) {
    world.SetSceneSettings(
        {{"navigation", {{"walkableArea", {{0, 0}, {60, 40}}}, {"agentRadius", agentRadius}, {"cellSize", 0.1}}}});
    int n = 0;
    for (float x : {12.0f, 24.0f, 36.0f, 48.0f})
        for (float y : {8.0f, 20.0f, 32.0f}) {
            engine::GameObject* wall = world.CreateObject("Wall" + std::to_string(n));
            wall->layer = 6;
            wall->transform().SetPosition({x, y});
            // The name above uses n before this increment. Even walls lie flat, odd ones stand:
            // Wall0 at (12, 8) is 8 × 1, Wall1 1 × 8.
            wall->AddComponent<engine::BoxCollider>()->size = (n++ % 2) ? engine::Vec2{1, 8} : engine::Vec2{8, 1};
        }
}

}  // namespace bench
