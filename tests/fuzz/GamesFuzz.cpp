// Fuzzes the games service's file: the input is games.json found at start. A file with any
// fault is moved aside byte for byte; what the service kept (all of a sound file) survives a
// save and a reload unchanged, and so does every top-level key of another build.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/LocalGamesService.h"
#include "engine/platform/Log.h"

namespace {

using engine::platform::LocalGamesService;

std::string Read(const fuzz::fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Everything the service holds, as its file would: the ids are the file's own.
nlohmann::json Held(const LocalGamesService& games, const nlohmann::json& file) {
    nlohmann::json out = {{"achievements", nlohmann::json::object()}, {"leaderboards", nlohmann::json::object()}};
    if (!file.is_object()) return out;
    if (file.contains("achievements") && file["achievements"].is_object())
        for (const auto& [id, v] : file["achievements"].items())
            if (const auto p = games.AchievementProgress(id)) out["achievements"][id] = *p;
    if (file.contains("leaderboards") && file["leaderboards"].is_object())
        for (const auto& [id, v] : file["leaderboards"].items())
            if (const auto s = games.BestScore(id)) out["leaderboards"][id] = *s;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::fs::path dir = [] {
        engine::log::SetConsole(false);
        // Flushing to disk proves nothing here and would be most of each run's time.
        engine::platform::SetFileSyncForTesting([](int) { return 0; });
        return fuzz::ScratchDir("games");
    }();
    std::error_code ec;
    for (const auto& e : fuzz::fs::directory_iterator(dir, ec)) fuzz::fs::remove_all(e.path(), ec);
    const std::string original(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(dir / "games.json", data, size);

    // Lenient: duplicates allowed (the last wins), so the ids the service may hold are known.
    const nlohmann::json was = nlohmann::json::parse(original, nullptr, false);
    // A file that already holds the probe's own id could make the save below a no-op.
    if (was.is_object() && was.contains("achievements") && was["achievements"].is_object() &&
        was["achievements"].contains("fuzz.saved"))
        return 0;
    LocalGamesService games({}, dir);
    const bool damaged = fuzz::fs::exists(dir / "games.json.damaged-1");
    if (damaged) {
        Check(Read(dir / "games.json.damaged-1") == original);
        Check(!fuzz::fs::exists(dir / "games.json"));
    }
    nlohmann::json before = Held(games, was);
    if (!damaged) Check(before["achievements"] == was["achievements"] && before["leaderboards"] == was["leaderboards"]);
    games.ReportProgress("fuzz.saved", 100.0);  // a save
    LocalGamesService again({}, dir);
    Check(Held(again, was) == before);
    Check(again.AchievementProgress("fuzz.saved") == 100.0);
    if (!damaged) {
        const auto now = nlohmann::json::parse(Read(dir / "games.json"));
        for (const auto& [key, v] : was.items())
            if (key != "version" && key != "achievements" && key != "leaderboards") Check(now.contains(key) && now[key] == v);
    }
    return 0;
}
