// Fuzzes the feel switches' file: the input is settings.json found at start. A file with any
// fault is moved aside byte for byte; the switches read (those of a sound file as the file
// holds them) survive a save and a reload, and so does every key of another build.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/feel/FeelSettings.h"

namespace {

using game::FeelSettings;

std::string Read(const fuzz::fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::pair<bool, bool> Switches(const fuzz::fs::path& dir) {
    engine::PlayerPrefs::Open(dir);
    FeelSettings::Reload();
    return {FeelSettings::ScreenShake(), FeelSettings::Flashes()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::fs::path dir = [] {
        engine::log::SetConsole(false);
        // Flushing to disk proves nothing here and would be most of each run's time.
        engine::platform::SetFileSyncForTesting([](int) { return 0; });
        return fuzz::ScratchDir("settings");
    }();
    std::error_code ec;
    for (const auto& e : fuzz::fs::directory_iterator(dir, ec)) fuzz::fs::remove_all(e.path(), ec);
    const std::string original(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(dir / "settings.json", data, size);

    const auto before = Switches(dir);
    const bool damaged = fuzz::fs::exists(dir / "settings.json.damaged-1");
    const nlohmann::json was = nlohmann::json::parse(original, nullptr, false);
    if (damaged) {
        Check(Read(dir / "settings.json.damaged-1") == original);
        Check(!fuzz::fs::exists(dir / "settings.json"));
    } else {
        Check(before.first == was.value("screenShake", true) && before.second == was.value("flashes", true));
    }
    FeelSettings::SetFlashes(before.second);  // a save that changes nothing
    Check(Switches(dir) == before);
    if (!damaged) {
        const auto now = nlohmann::json::parse(Read(dir / "settings.json"));
        for (const auto& [key, v] : was.items()) Check(now.contains(key) && now[key] == v);
    }
    engine::PlayerPrefs::OpenInMemory();
    FeelSettings::Reload();
    return 0;
}
