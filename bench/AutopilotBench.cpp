// Whole levels played by the bot in the headless runner, and an hour of play for memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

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
    double simulated = 0, wall = 0;
    int status = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double s = 0;
        status = app::RunHeadless(a, kAssets, &s);
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(w);
        simulated += s;
        wall += w;
    }
    state.counters["sim_s_per_wall_s"] = simulated / wall;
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
