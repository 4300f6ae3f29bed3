#pragma once
// The verification workers: threads that take pending runs from the store's queue and replay
// each in a child process of the verifier program (`PROGRAM --verify -`, the document on its
// standard input), so a replay has the game to itself and a fault in one ends only that one.
// The native and web builds differ in the last bits of their maths, so a run is replayed by the
// build that recorded it: a run of the web build ("build": "web") goes to the web build's own
// game under node when one is set, and to the native verifier, which refuses it, when not.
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
// Runs `NODE SCRIPT --headless --verify FILE` (the web build's schildwacht-headless.js) with the
// document in a temporary file.
Outcome VerifyWebInChild(const std::string& node, const std::string& script, const std::string& assets,
                         const std::string& document);

struct WebVerifier {
    std::string script;        // schildwacht-headless.js; empty: web runs go to the native verifier
    std::string node = "node";  // found on the PATH unless it names a folder
};

class Verifier {
public:
    Verifier(Store& store, std::string program, std::string assets, int workers, WebVerifier web = {});
    ~Verifier();
    void Wake();  // a run was added
    void Stop();

    // The run document says it was recorded by the web build.
    static bool IsWebRun(const std::string& document);

private:
    void Work();
    Store& store_;
    std::string program_, assets_;
    WebVerifier web_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
};

}  // namespace scores
