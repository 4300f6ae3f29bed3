// The game and the headless runner share this entry point.
#include <cstdio>
#include <stdexcept>

#include "app/Args.h"
#include "app/Headless.h"
#include "app/Verify.h"
#include "app/Windowed.h"
#include "backend/sdl/SdlApp.h"

namespace {

int Run(int argc, char** argv) {
    app::Args args;
    std::string assets;
    try {
        args = app::ParseArgs(argc, argv);
        if (args.help) {
            std::fputs(app::Usage(), stdout);
            return 0;
        }
        if (args.version) {
            std::puts("schildwacht " SCHILDWACHT_VERSION);
            return 0;
        }
        assets = app::FindAssetRoot(args, argv[0]);
    } catch (const app::UnknownArgument& e) {
        std::fprintf(stderr, "schildwacht: %s\n%s", e.what(), app::Usage());
        return 2;
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "schildwacht: %s\n", e.what());
        return 2;
    }
    if (!args.headless) return app::RunWindowedGame(args, assets);
    if (args.verify) return app::RunVerify(*args.verify, assets);
    return app::RunHeadless(args, assets);
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever escapes (a vanished working directory, a full disk) ends with one line, not an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "schildwacht: %s\n", e.what());
        return 1;
    }
}
