// Fuzzes the stored preferences: the input is the file found at start. Either it has a fault
// and is moved aside byte for byte (the store keeps only values the file held), or it is read;
// either way a save and a reload change nothing: every value and, for a sound file, every
// top-level key of another build comes back.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/platform/SafeFile.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"

namespace {

std::string Read(const fuzz::fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::fs::path dir = [] {
        engine::log::SetConsole(false);
        // Flushing to disk proves nothing here and would be most of each run's time.
        engine::platform::SetFileSyncForTesting([](int) { return 0; });
        return fuzz::ScratchDir("prefs");
    }();
    std::error_code ec;
    for (const auto& e : fuzz::fs::directory_iterator(dir, ec)) fuzz::fs::remove_all(e.path(), ec);
    const std::string original(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(dir / "prefs.json", data, size);

    engine::PlayerPrefs::Open(dir);
    nlohmann::json before = engine::PlayerPrefs::Snapshot();
    if (fuzz::fs::exists(dir / "prefs.json.damaged-1")) {
        Check(Read(dir / "prefs.json.damaged-1") == original);
        Check(!fuzz::fs::exists(dir / "prefs.json"));
        // What was kept of it is what it held (read leniently: a repeated key's last copy).
        const auto was = nlohmann::json::parse(original, nullptr, false);
        for (const auto& [key, v] : before.items()) {
            const bool isInt = v.is_number_integer();
            const char* section = isInt ? "ints" : "floats";
            Check(was.is_object() && was.contains(section) && was[section].is_object() && was[section].contains(key));
            const auto& held = was[section][key];
            Check(isInt ? held == v : held.is_number() && static_cast<float>(held.get<double>()) == v.get<float>());
        }
        engine::PlayerPrefs::SetInt("FuzzSaved", 7);  // a save
        before["FuzzSaved"] = 7;
        engine::PlayerPrefs::Open(dir);
        Check(engine::PlayerPrefs::Snapshot() == before);
        engine::PlayerPrefs::OpenInMemory();
        return 0;
    }
    engine::PlayerPrefs::SetInt("FuzzSaved", 7);  // a save
    before["FuzzSaved"] = 7;
    engine::PlayerPrefs::Open(dir);
    Check(engine::PlayerPrefs::Snapshot() == before);
    const auto was = nlohmann::ordered_json::parse(original);
    const auto now = nlohmann::ordered_json::parse(Read(dir / "prefs.json"));
    for (const auto& [key, v] : was.items())
        if (key != "version" && key != "ints" && key != "floats") Check(now.contains(key) && now[key] == v);
    engine::PlayerPrefs::OpenInMemory();
    return 0;
}
