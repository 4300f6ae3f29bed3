#pragma once
// The verification workers: threads that take pending runs from the store's queue and replay
// each in a child process of the verifier program (`PROGRAM --verify -`, the document on its
// standard input), so a replay has the game to itself and a fault in one ends only that one.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Store.h"

namespace scores {

struct Outcome {
    bool verified = false;
    std::string reason;
    double cpuSeconds = 0;  // the child's, user and system (what the benchmarks judge)
};

// Runs `program --verify -` with the document; its one line decides.
Outcome VerifyInChild(const std::string& program, const std::string& assets, const std::string& document);

class Verifier {
public:
    Verifier(Store& store, std::string program, std::string assets, int workers);
    ~Verifier();
    void Wake();  // a run was added
    void Stop();

private:
    void Work();
    Store& store_;
    std::string program_, assets_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};

}  // namespace scores
