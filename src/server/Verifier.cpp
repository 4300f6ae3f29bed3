#include "server/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

extern char** environ;

namespace scores {

namespace {

// A replay needs well under its 5 s of CPU; a child that is still going after this long is
// stuck, whatever it is waiting for.
constexpr int kWallSeconds = 30;

bool WriteAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Runs ARGS with INPUT on its standard input (ARGS[0] found on the PATH when SEARCH and it names
// no folder); its first line of output decides.
Outcome RunVerifierChild(std::vector<std::string> args, const std::string& input, bool search) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return {false, "cannot start the verifier: no pipe"};
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return {false, "cannot start the verifier: no pipe"};
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = search ? posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        return {false, std::string("cannot start the verifier: ") + std::strerror(rc)};
    }
    // The child reads all of its input before it writes a byte: no deadlock.
    signal(SIGPIPE, SIG_IGN);
    WriteAll(in[1], input);
    close(in[1]);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWallSeconds);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (answer.size() < 65536) answer.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (timedOut) kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (timedOut) return {false, "more than 5 s of CPU to replay", cpu};
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) return {false, "more than 5 s of CPU to replay", cpu};
        return {false, "the replay failed (signal " + std::to_string(WTERMSIG(status)) + ")", cpu};
    }
    const size_t eol = answer.find('\n');
    const std::string line = answer.substr(0, eol);
    if (line.rfind("verified ", 0) == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, {}, cpu};
    if (line.rfind("rejected ", 0) == 0) return {false, line.substr(9), cpu};
    return {false, "the replay failed", cpu};
}

}  // namespace

Outcome VerifyInChild(const std::string& program, const std::string& assets, const std::string& document) {
    std::vector<std::string> args = {program, "--verify", "-"};
    if (!assets.empty()) args.insert(args.end(), {"--assets", assets});
    return RunVerifierChild(std::move(args), document, false);
}

Outcome VerifyWebInChild(const std::string& node, const std::string& script, const std::string& assets,
                         const std::string& document) {
    // The web build reads its run from a file: node's standard input is not the game's to read.
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/schildwacht-run-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return {false, std::string("cannot start the web verifier: ") + std::strerror(errno)};
    const bool written = WriteAll(fd, document);
    close(fd);
    Outcome o;
    if (!written) {
        o = {false, "cannot start the web verifier: the run was not written"};
    } else {
        std::vector<std::string> args = {node, "--no-experimental-fetch", script, "--headless", "--verify", path};
        if (!assets.empty()) args.insert(args.end(), {"--assets", assets});
        o = RunVerifierChild(std::move(args), {}, true);
    }
    unlink(path.c_str());
    return o;
}

Verifier::Verifier(Store& store, std::string program, std::string assets, int workers, WebVerifier web)
    : store_(store), program_(std::move(program)), assets_(std::move(assets)), web_(std::move(web)) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

Verifier::~Verifier() { Stop(); }

bool Verifier::IsWebRun(const std::string& document) {
    const nlohmann::json j = nlohmann::json::parse(document, nullptr, false);
    return j.is_object() && j.contains("build") && j["build"] == "web";
}

void Verifier::Wake() { wake_.notify_all(); }

void Verifier::Stop() {
    stop_ = true;
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void Verifier::Work() {
    while (!stop_) {
        std::unique_ptr<Job> job;
        try {
            job = store_.TakePending();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "schildwacht-scores: queue: %s\n", e.what());
        }
        if (!job) {
            // Other processes sharing a PostgreSQL queue add runs this one is not told of.
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(500));
            continue;
        }
        const Outcome o = IsWebRun(job->document) && !web_.script.empty()
                              ? VerifyWebInChild(web_.node, web_.script, assets_, job->document)
                              : VerifyInChild(program_, assets_, job->document);
        try {
            job->Finish(o.verified, o.reason);
            std::fprintf(stderr, "schildwacht-scores: run %lld %s%s%s\n", static_cast<long long>(job->id),
                         o.verified ? "verified" : "rejected", o.verified ? "" : ": ", o.reason.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "schildwacht-scores: run %lld: %s\n", static_cast<long long>(job->id), e.what());
        }
    }
}

}  // namespace scores
