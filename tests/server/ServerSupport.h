#pragma once
// What the server tests start: a throw-away PostgreSQL 15 cluster on 127.0.0.1, the server
// as its own process, and the bot's run of level 1 to post.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/RunBinary.h"

namespace server_support {

inline int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

inline std::string TempFolder(const char* what) {
    std::string t = (std::filesystem::temp_directory_path() / (std::string(what) + "-XXXXXX")).string();
    if (!mkdtemp(t.data())) return {};
    return t;
}

// initdb, pg_ctl start, a role and a database; stopped and removed at the end. Needs root
// (the cluster runs as the postgres user) and PostgreSQL 15's programs.
class PostgresCluster {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

    // Empty when the cluster can be had; otherwise why not.
    static std::string Unavailable() {
        if (geteuid() != 0) return "not root: the throw-away PostgreSQL cluster runs as the postgres user";
        if (!std::filesystem::exists(std::string(kBin) + "/initdb")) return "no PostgreSQL 15 programs (postgresql-15)";
        return {};
    }

    PostgresCluster() {
        dir_ = TempFolder("scores-pg");
        const std::string B = kBin;
        ok_ = Sh("chown postgres:postgres " + dir_) &&
              Sh("runuser -u postgres -- " + B + "/initdb -D " + dir_ + "/data -U postgres -E UTF8 --locale=C.UTF-8 "
                 "--auth-local=trust --auth-host=scram-sha-256 --no-sync >/dev/null");
        // A free port may be taken by a test running beside this one before the server binds
        // it: then another.
        bool started = false;
        for (int attempt = 0; ok_ && !started && attempt < 4; ++attempt) {
            port_ = FreePort();
            started = Sh("runuser -u postgres -- " + B + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -o \"" +
                         "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " + dir_ +
                         " -c fsync=off -c synchronous_commit=off\" start >/dev/null");
        }
        ok_ = ok_ && started &&
              Sh("runuser -u postgres -- psql -q -h " + dir_ + " -p " + std::to_string(port_) +
                 " -U postgres -v ON_ERROR_STOP=1 -c \"CREATE ROLE app LOGIN PASSWORD 'app-pw'\" >/dev/null");
    }
    ~PostgresCluster() {
        Sh("runuser -u postgres -- " + std::string(kBin) + "/pg_ctl -D " + dir_ + "/data -m fast -w stop >/dev/null 2>&1");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }

    // A fresh database; its URL.
    std::string NewDatabase() {
        const std::string name = "scores" + std::to_string(++databases_);
        Sh("runuser -u postgres -- psql -q -h " + dir_ + " -p " + std::to_string(port_) +
           " -U postgres -v ON_ERROR_STOP=1 -c \"CREATE DATABASE " + name + " OWNER app\" >/dev/null");
        return "postgresql://app:app-pw@127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

private:
    static bool Sh(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }
    std::string dir_;
    int port_ = 0;
    int databases_ = 0;
    bool ok_ = false;
};

// schildwacht-scores as a child process on a free port; its stderr (the request and
// verification lines) goes to a file.
class ServerProcess {
public:
    // port 0: a free one. The server itself asks for any free port and prints the one it got:
    // a port chosen here and bound there could be taken by a test beside this one in between.
    // Returns once the server listens, or has failed to.
    ServerProcess(const std::string& db, std::vector<std::string> extra, const std::string& logFile, int port = 0) {
        std::vector<std::string> args = {SCHILDWACHT_SCORES, "--db", db, "--port", std::to_string(port), "--assets",
                                          std::string(SCHILDWACHT_SOURCE_DIR) + "/assets"};
        args.insert(args.end(), extra.begin(), extra.end());
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            freopen(logFile.c_str(), "a", stderr);
            dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        port_ = ListeningPort();
    }
    ~ServerProcess() { Stop(SIGTERM); }
    void Stop(int signal) {
        if (pid_ > 0) {
            kill(pid_, signal);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (out_ >= 0) close(out_);
        out_ = -1;
    }
    // 0 when the server did not start listening (its log says why).
    int port() const { return port_; }

private:
    // The port of the server's "listening on http://ADDRESS:PORT" line; 0 when it ends first, or
    // has not said it within 30 s.
    int ListeningPort() {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (text.find('\n') == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return 0;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[256];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) return 0;
            text.append(buf, static_cast<size_t>(n));
        }
        const std::string line = text.substr(0, text.find('\n'));
        const size_t colon = line.rfind(':');
        if (line.find("listening on http://") == std::string::npos || colon == std::string::npos) return 0;
        return std::atoi(line.c_str() + colon + 1);
    }

    pid_t pid_ = -1;
    int port_ = 0;
    int out_ = -1;
};

}  // namespace server_support
