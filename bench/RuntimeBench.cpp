// Per-frame cost of the runtime core: 5,000 active components with a per-frame hook.
// Target: under 0.25 ms a frame on one core.
#include <benchmark/benchmark.h>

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
    world.Frame(1.0f / 60.0f);
    for (auto _ : state) world.Frame(1.0f / 60.0f);
    state.SetLabel("one frame; target under 250 us");
}
BENCHMARK(BM_FrameWith5000Updates)->Unit(benchmark::kMicrosecond);

}  // namespace
