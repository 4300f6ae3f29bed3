// Fuzzes the services configuration: the input is services.json. Any fault is an error line
// and leaves that field's default; whatever is read stays within what the services can use
// (advert times in their ranges, every string a string), and no input crashes.
#include <cmath>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/platform/Log.h"
#include "engine/platform/ServiceConfig.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::fs::path file = [] {
        engine::log::SetConsole(false);
        return fuzz::ScratchDir("services") / "services.json";
    }();
    fuzz::WriteFile(file, data, size);
    const auto c = engine::platform::LoadServiceConfig(file);
    Check(c.adverts.loadSeconds >= 0 && c.adverts.loadSeconds <= 60);
    Check(c.adverts.showSeconds >= 1 && c.adverts.showSeconds <= 120);
    Check(std::isfinite(c.adverts.skipAfterSeconds) && std::isfinite(c.adverts.rewardAmount));
    for (int level = 0; level <= 6; ++level) {
        (void)c.LevelAchievement(level);
        (void)c.LeaderboardTitle(c.LeaderboardId(level));
    }
    return 0;
}
