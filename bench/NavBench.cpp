// Navigation cost: 200 agents chasing a moving target across a 60 × 40 level with a dozen walls,
// each setting its destination every frame as the bomb bugs do. Target: under 2 ms a frame on one
// core for the crowd step plus the per-frame hooks. Also the mesh build a level load pays.
#include <benchmark/benchmark.h>

#include "BenchLevel.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/Reflection.h"
#include "BenchSupport.h"
#include "engine/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/BoxCollider.h"

namespace {

using engine::Vec2;

// Runs loops round the level, a little slower than the bugs (at most about 3 units a second).
class BenchTarget : public engine::Component {
public:
    float t = 0;
    void Update() override {
        t += engine::Time::deltaTime;
        transform().SetPosition({30 + 24 * std::cos(t * 0.08f), 20 + 15 * std::sin(t * 0.16f)});
    }
    static void Reflect(engine::Type<BenchTarget>& t) { t.field("t", &BenchTarget::t); }
};
SCHILDWACHT_COMPONENT(BenchTarget);

// Sets its agent's destination to the target every frame.
class BenchChaser : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    void Start() override { agent_ = GetComponent<engine::NavMeshAgent>(); }
    void Update() override { agent_->SetDestination(target->position()); }
    static void Reflect(engine::Type<BenchChaser>& t) { t.field("target", &BenchChaser::target); }

private:
    engine::NavMeshAgent* agent_ = nullptr;
};
SCHILDWACHT_COMPONENT(BenchChaser);

void BM_Chase200Agents(benchmark::State& state) {
    engine::World world;
    engine::Time::fixedDeltaTime = 1.0f;  // no physics steps in a 1/60 s frame: navigation alone
    bench::MakeLevel(world, 0.3f);
    world.navigation().Build("bench level");
    engine::GameObject* target = world.CreateObject("Target");
    target->AddComponent<BenchTarget>();
    for (int i = 0; i < 200; ++i) {
        engine::GameObject* bug = world.CreateObject("Bug" + std::to_string(i));
        bug->transform().SetPosition({2.0f + static_cast<float>(i % 20) * 0.9f, 2.0f + static_cast<float>(i / 20) * 3.8f});
        auto* agent = bug->AddComponent<engine::NavMeshAgent>();
        agent->radius = 0.3f;
        agent->updateRotation = false;
        bug->AddComponent<BenchChaser>()->target.Reset(&target->transform());
    }
    for (int i = 0; i < 120; ++i) world.Frame(1.0f / 60.0f);  // paths found, the crowd under way
    bench::FrameWindow window(state);
    window.Run([&] { world.Frame(1.0f / 60.0f); });
    window.Report();
    state.counters["agentsOnMesh"] = world.navigation().agentsOnMesh();
    state.SetLabel("one frame");
}
BENCHMARK(BM_Chase200Agents)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// The mesh a level load needs, 60 x 40 units with cell size 0.1 and twelve walls: built by
// Recast (the cache off), and read back from the cache.
void BM_BuildLevelMesh(benchmark::State& state) {
    engine::SetNavMeshCacheDir("");
    engine::World world;
    bench::MakeLevel(world, 0.3f);
    bench::FrameWindow window(state);
    window.Run([&] { world.navigation().Build("bench level"); });
    window.Report();
    engine::SetNavMeshCacheDir(std::nullopt);
    state.counters["polygons"] = world.navigation().polygonCount();
    state.SetLabel("built");
}
BENCHMARK(BM_BuildLevelMesh)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelMeshFromCache(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "schildwacht-bench-navcache";
    engine::SetNavMeshCacheDir(dir.string());
    engine::World world;
    bench::MakeLevel(world, 0.3f);
    world.navigation().Build("bench level");  // written
    bench::FrameWindow window(state);
    window.Run([&] { world.navigation().Build("bench level"); });
    window.Report();
    engine::SetNavMeshCacheDir(std::nullopt);
    std::filesystem::remove_all(dir);
    state.counters["polygons"] = world.navigation().polygonCount();
    state.SetLabel("read from the cache");
}
BENCHMARK(BM_LevelMeshFromCache)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
