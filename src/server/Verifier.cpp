#include "server/Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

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

}  // namespace

Outcome VerifyInChild(const std::string& program, const std::string& assets, const std::string& document) {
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
    std::vector<std::string> args = {program, "--verify", "-"};
    if (!assets.empty()) args.insert(args.end(), {"--assets", assets});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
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
    WriteAll(in[1], document);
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

Verifier::Verifier(Store& store, std::string program, std::string assets, int workers)
    : store_(store), program_(std::move(program)), assets_(std::move(assets)) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

Verifier::~Verifier() { Stop(); }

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
        const Outcome o = VerifyInChild(program_, assets_, job->document);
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
