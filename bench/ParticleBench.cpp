// 10,000 live particles in one emitter: a frame steps them and draws them (through the null
// renderer, so the emitter's own work is measured). Budget: 1 ms a frame, no allocation.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "engine/World.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/Renderer.h"

namespace {

void BM_TenThousandParticles(benchmark::State& state) {
    engine::World world;
    engine::ParticleEmitter* e = world.CreateObject("Sparks")->AddComponent<engine::ParticleEmitter>();
    e->capacity = 10000;
    e->lifetime = 1e6f;  // none expire: the pool stays full for the whole window
    e->lifetimeJitter = 0;
    e->speedMin = 0.1f;
    e->speedMax = 0.5f;
    e->drag = 0;
    e->Emit({0, 0}, 10000);
    engine::NullRenderer renderer;
    engine::CameraView view;
    view.halfHeight = 10;
    bench::FrameWindow window(state);
    window.Run([&] {
        e->Step(1.0f / 60.0f);
        e->Draw(renderer, view);
    });
    window.Report();
    const bool within = window.cpuMeanSeconds() <= 1e-3 && window.allocsPerFrame() == 0 && e->liveCount() == 10000;
    state.SetLabel(bench::Budget("mean <= 1 ms, 0 allocs, 10000 live", within));
}
BENCHMARK(BM_TenThousandParticles)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
