// Fuzzes the stored preferences: the input is the file found at start. Either it is damaged
// and moved aside byte for byte (and the store starts empty), or it is read, and a save and a
// reload change nothing: every value and every top-level key of another build comes back.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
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
        return fuzz::ScratchDir("prefs");
    }();
    std::error_code ec;
    for (const auto& e : fuzz::fs::directory_iterator(dir, ec)) fuzz::fs::remove_all(e.path(), ec);
    const std::string original(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(dir / "prefs.json", data, size);

    engine::PlayerPrefs::Open(dir);
    if (fuzz::fs::exists(dir / "prefs.json.damaged-1")) {
        Check(Read(dir / "prefs.json.damaged-1") == original);
        Check(!fuzz::fs::exists(dir / "prefs.json"));
        Check(engine::PlayerPrefs::Snapshot().empty());
        engine::PlayerPrefs::OpenInMemory();
        return 0;
    }
    nlohmann::json before = engine::PlayerPrefs::Snapshot();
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
