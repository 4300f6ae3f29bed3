#include "server/Settings.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <thread>

namespace scores {
namespace {

std::string Need(int& i, int argc, const char* const* argv) {
    if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
    return argv[++i];
}

int Integer(const std::string& flag, const std::string& text, int min, int max) {
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < min || v > max)
        throw std::invalid_argument(flag + " must be a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max) + ", got '" + text + "'");
    return v;
}

}  // namespace

std::string DefaultDatabase() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.local/share";
    else base = ".";
    return "sqlite:" + base + "/schildwacht-scores/scores.db";
}

Settings ParseSettings(int argc, const char* const* argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string f = argv[i];
        if (f == "--db") s.db = Need(i, argc, argv);
        else if (f == "--listen") s.listen = Need(i, argc, argv);
        else if (f == "--port") s.port = Integer(f, Need(i, argc, argv), 0, 65535);
        else if (f == "--allow-origin") s.allowOrigins.push_back(Need(i, argc, argv));
        else if (f == "--runs-per-minute") s.runsPerMinute = Integer(f, Need(i, argc, argv), 1, 1000000);
        else if (f == "--players-per-hour") s.playersPerHour = Integer(f, Need(i, argc, argv), 1, 1000000);
        else if (f == "--read-timeout") s.readTimeout = Integer(f, Need(i, argc, argv), 1, 3600);
        else if (f == "--write-timeout") s.writeTimeout = Integer(f, Need(i, argc, argv), 1, 3600);
        else if (f == "--threads") s.threads = Integer(f, Need(i, argc, argv), 1, 1024);
        else if (f == "--workers") s.workers = Integer(f, Need(i, argc, argv), 1, 256);
        else if (f == "--db-connections") s.dbConnections = Integer(f, Need(i, argc, argv), 2, 10000);
        else if (f == "--assets") s.assets = Need(i, argc, argv);
        else if (f == "--verifier") s.verifier = Need(i, argc, argv);
        else if (f == "--web-verifier") s.webVerifier = Need(i, argc, argv);
        else if (f == "--node") s.node = Need(i, argc, argv);
        else if (f == "--help" || f == "-h") s.help = true;
        else throw std::invalid_argument("unknown argument '" + f + "'");
    }
    if (s.db.empty()) s.db = DefaultDatabase();
    if (s.dbConnections > 0 && s.dbConnections <= WorkerCount(s))
        throw std::invalid_argument("--db-connections " + std::to_string(s.dbConnections) + " leaves none beside the " +
                                    std::to_string(WorkerCount(s)) +
                                    " verification workers (each holds one while it verifies): give more, or fewer --workers");
    return s;
}

int WorkerCount(const Settings& s) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return s.workers > 0 ? s.workers : std::max(1, cores / 2);
}

int ConnectionCount(const Settings& s) { return s.dbConnections > 0 ? s.dbConnections : WorkerCount(s) + 16; }

const char* ServerUsage() {
    return "usage: schildwacht-scores [--db sqlite:PATH | --db postgresql://...] [--listen ADDRESS] [--port PORT]\n"
           "                          [--allow-origin ORIGIN]... [--runs-per-minute N] [--players-per-hour N]\n"
           "                          [--read-timeout S] [--write-timeout S] [--threads N] [--workers N]\n"
           "                          [--db-connections N] [--assets DIR] [--web-verifier SCRIPT.js [--node PROGRAM]]\n"
           "       schildwacht-scores --verify FILE|-   replay one run document: \"verified T\" or \"rejected REASON\"\n"
           "\n"
           "  --db                 the store (default sqlite:$XDG_DATA_HOME/schildwacht-scores/scores.db)\n"
           "  --listen ADDRESS     the address to listen on (default 127.0.0.1; TLS belongs to a reverse proxy)\n"
           "  --port PORT          default 8750 (0: any free port, printed at start)\n"
           "  --allow-origin O     answer cross-origin requests from O (repeatable; * for any)\n"
           "  --runs-per-minute N  runs one token may post a minute (default 30)\n"
           "  --players-per-hour N new players one address may register an hour (default 10)\n"
           "  --read-timeout S     seconds a client may take to send a request (default 5)\n"
           "  --write-timeout S    seconds a client may take to read an answer (default 5)\n"
           "  --threads N          HTTP threads (default max(8, cores - 1))\n"
           "  --workers N          verification workers (default max(1, cores / 2))\n"
           "  --db-connections N   PostgreSQL connections this process keeps at most (default workers + 16)\n"
           "  --assets DIR         the game's assets folder (default: found beside the program)\n"
           "  --web-verifier JS    the web build's schildwacht-headless.js: runs the web build recorded are\n"
           "                       replayed by it under node (without it they are refused)\n"
           "  --node PROGRAM       the node that runs it (default: node on the PATH)\n";
}

}  // namespace scores
