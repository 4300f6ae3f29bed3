#pragma once
// What every benchmark here shares: a fixed window of timed frames after a fixed warm-up (the
// same frames on every run, whatever the library would pick), the mean and p99 frame, heap
// allocations counted over the window, and a budget verdict in the label.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Heap allocations made so far by this process (counted by the benchmark binary's operator new).
uint64_t Allocations();

// The game's source folder (assets/, tests/, bench/ below it).
inline std::string SourceRoot() { return SCHILDWACHT_SOURCE_DIR; }

// Times each frame of the window as one iteration of manual time. Register the benchmark with
// ->Iterations(frames)->UseManualTime() so the library runs exactly that many.
class FrameWindow {
public:
    explicit FrameWindow(benchmark::State& state) : state_(state) { times_.reserve(static_cast<size_t>(state.max_iterations)); }

    template <class F>
    void Run(F&& frame) {
        const uint64_t allocsBefore = Allocations();
        uint64_t timedAllocs = 0;
        for (auto _ : state_) {
            const uint64_t a0 = Allocations();
            const auto t0 = std::chrono::steady_clock::now();
            frame();
            const auto t1 = std::chrono::steady_clock::now();
            timedAllocs += Allocations() - a0;
            const double s = std::chrono::duration<double>(t1 - t0).count();
            times_.push_back(s);
            state_.SetIterationTime(s);
        }
        (void)allocsBefore;
        allocsPerFrame_ = times_.empty() ? 0 : static_cast<double>(timedAllocs) / static_cast<double>(times_.size());
    }

    double meanSeconds() const {
        double sum = 0;
        for (double t : times_) sum += t;
        return times_.empty() ? 0 : sum / static_cast<double>(times_.size());
    }
    double p99Seconds() const {
        if (times_.empty()) return 0;
        std::vector<double> s = times_;
        const size_t k = std::min(s.size() - 1, static_cast<size_t>(static_cast<double>(s.size()) * 0.99));
        std::nth_element(s.begin(), s.begin() + static_cast<long>(k), s.end());
        return s[k];
    }
    double allocsPerFrame() const { return allocsPerFrame_; }
    size_t frames() const { return times_.size(); }

    // mean_ms, p99_ms and allocs_per_frame as counters.
    void Report() {
        state_.counters["mean_ms"] = meanSeconds() * 1e3;
        state_.counters["p99_ms"] = p99Seconds() * 1e3;
        state_.counters["allocs_per_frame"] = allocsPerFrame_;
    }

private:
    benchmark::State& state_;
    std::vector<double> times_;
    double allocsPerFrame_ = 0;
};

// "budget: mean <= 2 ms (within)" or "(OVER)".
inline std::string Budget(const std::string& what, bool within) {
    return "budget " + what + (within ? " (within)" : " (OVER)");
}

}  // namespace bench
