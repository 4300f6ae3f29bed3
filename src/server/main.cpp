// schildwacht-scores: the score server. `--verify` is the child each verification runs in.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "app/Args.h"
#include "app/Verify.h"
#include "engine/io/Json.h"
#include "server/Api.h"

namespace {

scores::ScoreServer* running = nullptr;

int VerifyOne(int argc, char** argv) {
    // The replay stops itself at 5 s of CPU; this is the backstop should it not.
    rlimit cpu{7, 8};
    setrlimit(RLIMIT_CPU, &cpu);
    const std::string file = argv[2];
    app::Args args;
    if (argc == 5 && std::string(argv[3]) == "--assets") args.assets = argv[4];
    const std::string assets = app::FindAssetRoot(args, argv[0]);
    if (file != "-") return app::RunVerify(file, assets);
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const app::Verdict v = app::VerifyRunText(text, "run", assets);
    if (v.verified) std::printf("verified %lld\n", static_cast<long long>(v.timeMs));
    else std::printf("rejected %s\n", v.reason.c_str());
    return v.verified ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 3 && std::string(argv[1]) == "--verify") return VerifyOne(argc, argv);
        scores::Settings settings;
        try {
            settings = scores::ParseSettings(argc, argv);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "schildwacht-scores: %s\n%s", e.what(), scores::ServerUsage());
            return 2;
        }
        if (settings.help) {
            std::fputs(scores::ServerUsage(), stdout);
            return 0;
        }
        if (settings.assets.empty()) {
            app::Args args;
            settings.assets = app::FindAssetRoot(args, argv[0]);
        }
        if (!settings.webVerifier.empty()) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(settings.webVerifier, ec)) {
                std::fprintf(stderr, "schildwacht-scores: --web-verifier %s: no such file\n", settings.webVerifier.c_str());
                return 2;
            }
            settings.webVerifier = std::filesystem::absolute(settings.webVerifier, ec).string();
        }
        std::signal(SIGPIPE, SIG_IGN);
        auto store = scores::OpenStore(settings.db, scores::ConnectionCount(settings));
        scores::ScoreServer server(settings, *store);
        const int port = server.Bind();
        std::printf("schildwacht-scores: listening on http://%s:%d\n", settings.listen.c_str(), port);
        std::fflush(stdout);
        running = &server;
        auto stop = [](int) {
            if (running) running->Stop();
        };
        std::signal(SIGINT, stop);
        std::signal(SIGTERM, stop);
        server.Serve();
        running = nullptr;
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "schildwacht-scores: %s\n", e.what());
        return 1;
    }
}
