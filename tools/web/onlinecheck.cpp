// The web build's online games service under node, through the browser transport (fetch):
//   node onlinecheck.js SERVER ASSETS DATA_DIR LEVEL TIME_MS
// signs in to the score server, reports TIME_MS as LEVEL's score, which sends the run kept in
// DATA_DIR/replays as its proof, and prints "sent run ID" once the server has taken it (exit
// 0), or why not (exit 1). `./dev web-check` then waits for the server's verdict on that run.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/OnlineGamesService.h"
#include "engine/platform/Log.h"

namespace {

using engine::platform::OnlineGamesService;

std::unique_ptr<OnlineGamesService> g_service;
std::string g_data;
long long g_frames = 0;
bool g_reported = false;
int g_level = 0;
long long g_timeMs = 0;
std::string g_board;

[[noreturn]] void Finish(int status, const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    g_service.reset();
    emscripten_force_exit(status);
    std::abort();
}

void Tick() {
    g_service->Pump(1.0f / 60.0f);
    if (++g_frames > 60 * 30) Finish(1, "no answer from the score server within 30 s");
    if (!g_reported) {
        if (!g_service->signedIn()) return;
        g_reported = true;
        bool took = false;
        g_service->ReportScore(g_timeMs, g_board, [&took](bool ok) { took = ok; });
        if (!took) Finish(1, "the score was not taken");
        if (g_service->queuedRuns() == 0) Finish(1, "no run document for this score in the data folder");
        return;
    }
    if (g_service->queuedRuns() != 0 || !g_service->idle()) return;
    std::ifstream in(OnlineGamesService::QueueFile(g_data));
    const nlohmann::json q = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}), nullptr, false);
    if (!q.is_object() || !q.value("sent", nlohmann::json()).is_array() || q["sent"].empty())
        Finish(1, "the score server did not take the run");
    Finish(0, "sent run " + q["sent"][0].value("runId", nlohmann::json()).dump());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: onlinecheck SERVER ASSETS DATA_DIR LEVEL TIME_MS\n");
        return 2;
    }
    engine::platform::ServiceConfig config =
        engine::platform::LoadServiceConfig(engine::platform::ServiceConfigPath(argv[2]));
    config.online.server = argv[1];
    g_data = argv[3];
    g_level = std::atoi(argv[4]);
    g_timeMs = std::atoll(argv[5]);
    g_board = config.LeaderboardId(g_level);
    std::string error;
    auto transport = engine::platform::MakeHttpTransport(config.online.server, &error);
    if (!transport) {
        std::fprintf(stderr, "onlinecheck: %s\n", error.c_str());
        return 1;
    }
    g_service = std::make_unique<OnlineGamesService>(config, g_data, std::move(transport));
    g_service->Authenticate(engine::platform::SignInInteractivity::NoPrompt, [](engine::platform::SignInStatus s) {
        if (s != engine::platform::SignInStatus::Success) Finish(1, "sign-in failed");
    });
    emscripten_set_main_loop(Tick, 60, 1);
    return 0;
}
