// The score server's verification: the bot's run of each level replayed as the server replays
// it, in a child `schildwacht-scores --verify -` with the document on its standard input, and
// judged on the child's CPU time (budget: >= 300x real time, a 2-minute level in <= 0.4 s).
// Beside it, the same replay in this process (what the replay itself costs) and a child given
// a run of another version, refused before any level loads (what starting a child costs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "app/Verify.h"
#include "engine/io/Json.h"
#include "server/Verifier.h"

namespace {

namespace fs = std::filesystem;

const std::string kAssets = bench::SourceRoot() + "/assets";

fs::path Beside(const char* program) { return fs::read_symlink("/proc/self/exe").parent_path() / program; }

// The bot's run of a level on normal, recorded once by the game itself.
const std::string& Run(int level) {
    static std::map<int, std::string> runs;
    auto& doc = runs[level];
    if (!doc.empty()) return doc;
    const fs::path dir = fs::temp_directory_path() / ("schildwacht-verify-bench-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string cmd = Beside("schildwacht").string() + " --headless --autopilot --scene " + std::to_string(level) +
                            " --difficulty 2 --data-dir " + dir.string() + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0 && fs::exists(dir / "replays"))
        for (const auto& e : fs::directory_iterator(dir / "replays")) doc = engine::ReadDataFile(e.path().string());
    fs::remove_all(dir);
    return doc;
}

// `schildwacht-scores --verify -` as the server's workers start it.
scores::Outcome VerifyInChild(const std::string& document) {
    return scores::VerifyInChild(Beside("schildwacht-scores").string(), kAssets, document);
}

double GameSeconds(const std::string& doc) {
    return static_cast<double>(engine::ParseJson(doc, "run")["timeMs"].get<long long>()) / 1000.0;
}

// The server's cost of one run: a child that replays it.
void BM_VerifyInAChild(benchmark::State& state) {
    const std::string& doc = Run(static_cast<int>(state.range(0)));
    if (doc.empty()) return state.SkipWithError("the bot did not finish the level");
    double cpu = 0, game = GameSeconds(doc);
    bool verified = true;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        const scores::Outcome c = VerifyInChild(doc);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        cpu += c.cpuSeconds;
        verified = verified && c.verified;
    }
    cpu /= static_cast<double>(state.iterations());
    const double ratio = game / cpu;
    state.counters["game_s"] = game;
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["x_real_time"] = ratio;
    state.counters["two_minutes_s"] = 120 / ratio;
    state.counters["verified"] = verified ? 1 : 0;
    state.SetLabel(bench::Budget(">= 300x real time (2 min in <= 0.4 s)", verified && ratio >= 300));
}
BENCHMARK(BM_VerifyInAChild)->DenseRange(1, 5)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The replay alone, in this process: the child's cost less its start-up.
void BM_VerifyInProcess(benchmark::State& state) {
    const std::string& doc = Run(static_cast<int>(state.range(0)));
    if (doc.empty()) return state.SkipWithError("the bot did not finish the level");
    bench::Stopwatch watch;
    bool verified = true;
    for (auto _ : state) {
        const double before = watch.wall;
        watch.Time([&] { verified = app::VerifyRunText(doc, "run", kAssets).verified && verified; });
        state.SetIterationTime(watch.wall - before);
    }
    const double cpu = watch.cpu / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["x_real_time"] = GameSeconds(doc) / cpu;
    state.counters["verified"] = verified ? 1 : 0;
}
BENCHMARK(BM_VerifyInProcess)->DenseRange(1, 5)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A child that starts, reads a run of another version and refuses it: the start-up alone.
void BM_VerifierStartUp(benchmark::State& state) {
    const std::string doc =
        R"({"format": 1, "version": "0.0.0", "build": "native", "level": 1, "difficulty": 1, "timeMs": 1000, "inputs": {"actions": []}})";
    double cpu = 0;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        cpu += VerifyInChild(doc).cpuSeconds;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_VerifierStartUp)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
