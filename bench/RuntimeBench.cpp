// The runtime core: 5,000 active components with a per-frame hook, and tearing down a scene of
// 12,500 … 100,000 objects (a scene change).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "BenchSupport.h"
#include "engine/Reflection.h"
#include "engine/World.h"

namespace {

class Spinner : public engine::Component {
public:
    float angle = 0;
    void Update() override { angle += 90.0f * engine::Time::deltaTime; }
    static void Reflect(engine::Type<Spinner>& t) { t.field("angle", &Spinner::angle); }
};
SCHILDWACHT_COMPONENT(Spinner);

void BM_FrameWith5000Updates(benchmark::State& state) {
    engine::World world;
    engine::Time::fixedDeltaTime = 1.0f;  // no physics steps in a 1/60 s frame: the hooks alone
    for (int i = 0; i < 5000; ++i) world.CreateObject("o" + std::to_string(i))->AddComponent<Spinner>();
    for (int i = 0; i < 60; ++i) world.Frame(1.0f / 60.0f);
    bench::FrameWindow window(state);
    window.Run([&] { world.Frame(1.0f / 60.0f); });
    window.Report();
    state.SetLabel(bench::Budget("mean <= 50 us", window.cpuMeanSeconds() <= 50e-6));
}
BENCHMARK(BM_FrameWith5000Updates)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Objects in small trees (a root with three children, a component on each), then a load of an
// empty scene: every destroy hook, every list the objects were on.
void BM_SceneTeardown(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::string empty = dir + "/schildwacht-bench-empty.json";
    std::ofstream(empty) << R"({"objects": []})";
    bench::Stopwatch teardown;
    for (auto _ : state) {
        engine::World world;
        for (int i = 0; i < objects / 4; ++i) {
            engine::GameObject* root = world.CreateObject("r");
            root->AddComponent<Spinner>();
            for (int k = 0; k < 3; ++k) world.CreateObject("c", root)->AddComponent<Spinner>();
        }
        world.Frame(1.0f / 60.0f);
        const double before = teardown.wall;
        teardown.Time([&] { world.LoadSceneFileNow(empty); });
        state.SetIterationTime(teardown.wall - before);
    }
    std::filesystem::remove(empty);
    state.SetComplexityN(objects);
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_ms"] = teardown.wall / n * 1e3;
    state.counters["cpu_ms"] = teardown.cpu / n * 1e3;
    if (objects == 100000) state.SetLabel(bench::Budget("<= 50 ms", teardown.cpu / n <= 50e-3));
}
BENCHMARK(BM_SceneTeardown)
    ->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
