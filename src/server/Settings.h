#pragma once
// The server's command line.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scores {

struct Settings {
    std::string db;                   // sqlite:PATH or postgresql://...
    std::string listen = "127.0.0.1";
    int port = 8750;
    std::vector<std::string> allowOrigins;  // CORS; "*" allows any
    int runsPerMinute = 30;           // per token
    int playersPerHour = 10;          // per address
    int readTimeout = 5;              // seconds
    int writeTimeout = 5;
    int threads = 0;                  // HTTP threads; 0: max(8, cores - 1)
    int workers = 0;                  // verification workers; 0: max(1, cores / 2)
    int dbConnections = 0;            // PostgreSQL connections; 0: the workers' and 16 more
    std::string assets;               // the game's assets (found beside the program if empty)
    std::string verifier;             // the program that replays runs (default: this one)
    std::string webVerifier;          // the web build's schildwacht-headless.js, for its runs
    std::string node = "node";        // what runs the web verifier
    bool help = false;
};

// Throws std::invalid_argument with a one-line reason.
Settings ParseSettings(int argc, const char* const* argv);
const char* ServerUsage();

// The verification workers and PostgreSQL connections these settings come to. Each worker
// holds a connection while it verifies; the rest serve the HTTP threads.
int WorkerCount(const Settings& s);
int ConnectionCount(const Settings& s);

// $XDG_DATA_HOME/schildwacht-scores/scores.db, or under ~/.local/share.
std::string DefaultDatabase();

}  // namespace scores
