#include "engine/platform/OpenUrl.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "engine/platform/Log.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace engine {
namespace platform {
namespace {

Spawner& CurrentSpawner() {
    static Spawner s;
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
    size_t rest;
    if (StartsWithNoCase(url, "https://")) rest = 8;
    else if (StartsWithNoCase(url, "http://")) rest = 7;
    else return false;
    // A host must follow the scheme.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

std::vector<std::string> OpenerCommand(const std::string& url) {
#if defined(__APPLE__)
    return {"open", url};
#else
    return {"xdg-open", url};
#endif
}

bool SpawnDetached(const std::vector<std::string>& argv) {
#if defined(__unix__) || defined(__APPLE__)
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The opener gets no input of ours and none of our open files (save files, the sound device).
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    // Its own session, so a Ctrl+C in the game's terminal does not close the browser; default
    // signal handling and an empty mask whatever the game's threads set up.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#if defined(POSIX_SPAWN_SETSID)
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);
    sigset_t none, defaults;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        log::Error("Could not start " + log::Printable(argv[0]) + ": " + std::strerror(rc));
        return false;
    }
    // Reaped on a thread of its own: the game never waits, and no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
#else
    log::Error("Opening web addresses is not supported on this system");
    return false;
#endif
}

void SetSpawner(Spawner spawner) { CurrentSpawner() = std::move(spawner); }

}  // namespace platform

bool OpenUrl(const std::string& url) {
    if (!platform::IsWebAddress(url)) {
        log::Error("Not opening '" + log::Printable(url) + "': only http:// and https:// addresses are opened");
        return false;
    }
    const std::vector<std::string> command = platform::OpenerCommand(url);
    const platform::Spawner& spawner = platform::CurrentSpawner();
    return spawner ? spawner(command) : platform::SpawnDetached(command);
}

}  // namespace engine
