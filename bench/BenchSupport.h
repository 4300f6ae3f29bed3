#pragma once
// What every benchmark here shares: a fixed window of timed frames after a fixed warm-up (the
// same frames on every run, whatever the library would pick), the mean and p99 frame in wall
// time and in this thread's CPU time, heap allocations counted over the window, and a budget
// verdict in the label. Budgets are judged on CPU time: on a machine busy with other work the
// wall time also counts the time the scheduler gave to others.
//
// Under callgrind (./dev bench --instructions) only the timed frames are collected, and
// SCHILDWACHT_BENCH_FRAMES shortens every window, so a run takes minutes, not hours.
#include <benchmark/benchmark.h>
#include <time.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SCHILDWACHT_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define SCHILDWACHT_TOGGLE_COLLECT() ((void)0)
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// Heap allocations made so far by this process (counted by the benchmark binary's operator new).
uint64_t Allocations();

// The game's source folder (assets/, tests/, bench/ below it).
inline std::string SourceRoot() { return SCHILDWACHT_SOURCE_DIR; }

// The timed frames of a window: n, or fewer when SCHILDWACHT_BENCH_FRAMES asks for fewer.
inline int Frames(int n) {
    const char* v = std::getenv("SCHILDWACHT_BENCH_FRAMES");
    const int cap = v ? std::atoi(v) : 0;
    return cap > 0 && cap < n ? cap : n;
}

// Seconds of CPU time this thread has run.
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and CPU time of a stretch of code, added up.
struct Stopwatch {
    double wall = 0, cpu = 0;
    template <class F>
    void Time(F&& f) {
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuSeconds();
        SCHILDWACHT_TOGGLE_COLLECT();
        f();
        SCHILDWACHT_TOGGLE_COLLECT();
        cpu += ThreadCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
};

// Times each frame of the window as one iteration of manual time. Register the benchmark with
// ->Iterations(frames)->UseManualTime() so the library runs exactly that many.
class FrameWindow {
public:
    explicit FrameWindow(benchmark::State& state) : state_(state) {
        times_.reserve(static_cast<size_t>(state.max_iterations));
        cpuTimes_.reserve(static_cast<size_t>(state.max_iterations));
    }

    template <class F>
    void Run(F&& frame) {
        uint64_t timedAllocs = 0;
        for (auto _ : state_) {
            const uint64_t a0 = Allocations();
            Stopwatch watch;
            watch.Time(frame);
            timedAllocs += Allocations() - a0;
            times_.push_back(watch.wall);
            cpuTimes_.push_back(watch.cpu);
            state_.SetIterationTime(watch.wall);
        }
        allocsPerFrame_ = times_.empty() ? 0 : static_cast<double>(timedAllocs) / static_cast<double>(times_.size());
    }

    double meanSeconds() const { return Mean(times_); }
    double p99Seconds() const { return P99(times_); }
    double cpuMeanSeconds() const { return Mean(cpuTimes_); }
    double cpuP99Seconds() const { return P99(cpuTimes_); }
    double allocsPerFrame() const { return allocsPerFrame_; }
    size_t frames() const { return times_.size(); }

    // Wall and CPU mean and p99 (wall_ms, cpu_ms, wall_p99_ms, cpu_p99_ms) and allocs_per_frame.
    void Report() {
        state_.counters["wall_ms"] = meanSeconds() * 1e3;
        state_.counters["cpu_ms"] = cpuMeanSeconds() * 1e3;
        state_.counters["wall_p99_ms"] = p99Seconds() * 1e3;
        state_.counters["cpu_p99_ms"] = cpuP99Seconds() * 1e3;
        state_.counters["allocs_per_frame"] = allocsPerFrame_;
    }

private:
    static double Mean(const std::vector<double>& v) {
        double sum = 0;
        for (double t : v) sum += t;
        return v.empty() ? 0 : sum / static_cast<double>(v.size());
    }
    static double P99(const std::vector<double>& v) {
        if (v.empty()) return 0;
        std::vector<double> s = v;
        const size_t k = std::min(s.size() - 1, static_cast<size_t>(static_cast<double>(s.size()) * 0.99));
        std::nth_element(s.begin(), s.begin() + static_cast<long>(k), s.end());
        return s[k];
    }

    benchmark::State& state_;
    std::vector<double> times_;
    std::vector<double> cpuTimes_;
    double allocsPerFrame_ = 0;
};

// "budget mean <= 2 ms, on CPU time (within)" or "(OVER)".
inline std::string Budget(const std::string& what, bool within) {
    return "budget " + what + ", on CPU time" + (within ? " (within)" : " (OVER)");
}

}  // namespace bench
