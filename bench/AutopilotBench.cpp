// Whole levels played by the bot in the headless runner, and an hour of play for memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "BenchSupport.h"
#include "app/Args.h"
#include "app/Headless.h"

namespace {

const std::string kAssets = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets";

app::Args BotArgs() {
    app::Args a;
    a.headless = true;
    a.autopilot = true;
    a.difficulty = 2;
    a.summaries = false;
    return a;
}

// Simulated seconds per wall second for one level played to its exit on normal (budget: 150).
void BM_LevelPlayedByTheBot(benchmark::State& state) {
    app::Args a = BotArgs();
    a.sceneFile = kAssets + "/scenes/level" + std::to_string(state.range(0)) + ".json";
    double simulated = 0;
    int status = 0;
    bench::Stopwatch watch;
    for (auto _ : state) {
        const double before = watch.wall;
        double s = 0;
        watch.Time([&] { status = app::RunHeadless(a, kAssets, &s); });
        state.SetIterationTime(watch.wall - before);
        simulated += s;
    }
    state.counters["sim_s_per_wall_s"] = simulated / watch.wall;
    state.counters["sim_s_per_cpu_s"] = simulated / watch.cpu;
    state.counters["simulated_s"] = simulated / static_cast<double>(state.iterations());
    state.counters["finished"] = status == 0 ? 1 : 0;
}
BENCHMARK(BM_LevelPlayedByTheBot)->DenseRange(1, 5)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

long PeakResidentKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// An hour of game time: the bot plays from level 1 on through the build list. The peak resident
// memory of the hour against that of its first minute (budget: less than 1 MB, 1024 kB, more).
void BM_SoakOneHour(benchmark::State& state) {
    long growth = 0;
    for (auto _ : state) {
        app::Args a = BotArgs();
        a.sceneIndex = 1;
        a.seconds = 60;
        app::RunHeadless(a, kAssets);
        const long minute = PeakResidentKb();
        a.seconds = 3600;
        app::RunHeadless(a, kAssets);
        growth = PeakResidentKb() - minute;
    }
    state.counters["rss_growth_kb"] = static_cast<double>(growth);
}
BENCHMARK(BM_SoakOneHour)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
