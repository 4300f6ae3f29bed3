// 200 bomb bugs from the game's template chasing the player across a 60 × 40 level with a dozen
// walls: the crowd step, their per-frame steps (destination, the two circle tests, the turn),
// their animators and the physics steps that carry their bodies. Target: under 2 ms a frame on
// one core. The player carries no collider here, so the tests run every frame but never fire
// and all 200 keep chasing.
#include <benchmark/benchmark.h>

#include "BenchLevel.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/Args.h"
#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Log.h"
#include "game/enemies/EnemyAiMovement.h"

namespace {

using engine::Vec2;

// Runs round the level at about the player's walking speed.
class BugBenchTarget : public engine::Component {
public:
    float t = 0;
    void Update() override {
        t += engine::Time::deltaTime;
        transform().SetPosition({30 + 24 * std::cos(t * 0.25f), 20 + 15 * std::sin(t * 0.5f)});
    }
    static void Reflect(engine::Type<BugBenchTarget>& t) { t.field("t", &BugBenchTarget::t); }
};
SCHILDWACHT_COMPONENT(BugBenchTarget);

void BM_200BombBugsChasing(benchmark::State& state) {
    engine::log::SetConsole(false);
    engine::World world(app::FindAssetRoot(app::Args{}, nullptr));
    bench::MakeLevel(world, 0.4f);
    world.navigation().Build("bench level");
    engine::GameObject* player = world.CreateObject("Player");
    player->layer = 7;
    player->AddComponent<BugBenchTarget>();
    for (int i = 0; i < 200; ++i) {
        const Vec2 at{2.0f + static_cast<float>(i % 20) * 0.9f, 2.0f + static_cast<float>(i / 20) * 3.8f};
        engine::GameObject* bug = world.Instantiate("BombBug", at);
        bug->GetComponent<game::EnemyAiMovement>()->Player = &player->transform();
    }
    for (int i = 0; i < 120; ++i) world.Frame(1.0f / 60.0f);  // spawned, walking, paths found

    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.Frame(1.0f / 60.0f);
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["bugs"] = static_cast<double>(world.FindAll<game::EnemyAiMovement>().size());
    state.counters["worstFrameMs"] = worst;
    float sum = 0;
    for (auto* bug : world.FindAll<game::EnemyAiMovement>())
        sum += Vec2::Distance(bug->transform().position(), player->transform().position());
    state.counters["meanDistanceToPlayer"] = sum / 200;
    state.SetLabel("one frame with its physics steps; target under 2 ms");
}
BENCHMARK(BM_200BombBugsChasing)->Unit(benchmark::kMillisecond);

}  // namespace
