/*
 * Sends 200 agents after a moving target through a 60 × 40 level with twelve walls for a simulated
 * minute. Every ten seconds it prints their mean distance from the target and mean speed, and at
 * the end an overall mean; the figures are printed, not asserted.
 */
#include <gtest/gtest.h>
#include <DetourCrowd.h>
#include <cmath>
#include <cstdio>
#include "engine/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"
using namespace engine;
TEST(ZZScratch, Chase) {
    World world;
    Time::fixedDeltaTime = 1.0f;
    world.SetSceneSettings({{"navigation", {{"walkableArea", {{0, 0}, {60, 40}}}, {"agentRadius", 0.3}, {"cellSize", 0.1}}}});
    int n = 0;
    for (float x : {12.0f, 24.0f, 36.0f, 48.0f})
        for (float y : {8.0f, 20.0f, 32.0f}) {
            GameObject* wall = world.CreateObject("Wall" + std::to_string(n));
            wall->layer = 6;
            wall->transform().SetPosition({x, y});
            // The counter's parity alternates flat 8 × 1 and upright 1 × 8 walls.
            wall->AddComponent<BoxCollider>()->size = (n++ % 2) ? Vec2{1, 8} : Vec2{8, 1};
        }
    // Comes after the walls are created, so that the mesh can be cut around them.
    world.navigation().Build("bench level");
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 200; ++i) {
        GameObject* bug = world.CreateObject("Bug" + std::to_string(i));
        bug->transform().SetPosition({2.0f + (i % 20) * 0.9f, 2.0f + (i / 20) * 3.8f});
        auto* a = bug->AddComponent<NavMeshAgent>();
        a->radius = 0.3f; a->updateRotation = false;
        agents.push_back(a);
    }
    float t = 0; double total = 0; int frames = 0;
    for (int f = 0; f < 60 * 60; ++f) {
        t += 1.0f / 60;
        // Traces a figure of eight between x 6 and 54 and y 5 and 35.
        Vec2 target{30 + 24 * std::cos(t * 0.08f), 20 + 15 * std::sin(t * 0.16f)};
        for (auto* a : agents) a->SetDestination(target);
        world.Frame(1.0f / 60);
        // Leaves out the first ten seconds, while the agents are still closing in.
        if (f > 600) { for (auto* a : agents) total += Vec2::Distance(a->transform().position(), target); ++frames; }
        if (f % 600 == 599) {
            float sum = 0, speed = 0; int states[8] = {}; int partial = 0;
            for (auto* a : agents) {
                sum += Vec2::Distance(a->transform().position(), target);
                speed += a->velocity().Length();
            }
            printf("t=%.0f mean dist %.2f mean speed %.2f\n", t, sum / 200, speed / 200);
            (void)states; (void)partial;
        }
    }
    printf("overall mean %.3f\n", total / frames / 200);
}
