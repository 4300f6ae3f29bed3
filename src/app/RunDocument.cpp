#include "app/RunDocument.h"

#include <stdexcept>
#include <system_error>

#include "engine/io/Json.h"
#include "engine/platform/SafeFile.h"

namespace app {

using nlohmann::json;

const char* GameVersion() { return SCHILDWACHT_VERSION; }

const char* BuildName() {
#ifdef __EMSCRIPTEN__
    return "web";
#else
    return "native";
#endif
}

json ToJson(const RunDocument& run) {
    return {{"format", kRunFormat}, {"version", run.version},       {"build", run.build},
            {"level", run.level},   {"difficulty", run.difficulty}, {"timeMs", run.timeMs},
            {"inputs", run.inputs}};
}

RunDocument ParseRunDocument(const json& j) {
    auto fail = [](const std::string& what) { throw std::invalid_argument("not a run document: " + what); };
    if (!j.is_object()) fail("a run document is a JSON object");
    for (const char* key : {"format", "version", "build", "level", "difficulty", "timeMs", "inputs"})
        if (!j.contains(key)) fail(std::string("\"") + key + "\" is missing");
    for (auto& [k, v] : j.items())
        if (k != "format" && k != "version" && k != "build" && k != "level" && k != "difficulty" && k != "timeMs" &&
            k != "inputs")
            fail("unknown key \"" + k + "\"");
    if (!j["format"].is_number_integer() || j["format"].get<long long>() != kRunFormat)
        fail("\"format\" must be " + std::to_string(kRunFormat));
    if (!j["version"].is_string()) fail("\"version\" must be a string");
    if (!j["build"].is_string()) fail("\"build\" must be a string");
    auto integer = [&](const char* key, long long min, long long max) {
        const json& v = j[key];
        if (!v.is_number_integer()) fail(std::string("\"") + key + "\" must be a whole number");
        // A huge unsigned value reads as negative through get<long long>: check the sign first.
        if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(max))
            fail(std::string("\"") + key + "\" is too large");
        const long long n = v.get<long long>();
        if (n < min || n > max) fail(std::string("\"") + key + "\" is out of range");
        return n;
    };
    RunDocument run;
    run.version = j["version"].get<std::string>();
    run.build = j["build"].get<std::string>();
    // Wide bounds: the verifier names the level, difficulty or time that is out of range.
    run.level = static_cast<int>(integer("level", -1000000, 1000000));
    run.difficulty = static_cast<int>(integer("difficulty", -1000000, 1000000));
    run.timeMs = integer("timeMs", 0, 1000000000000LL);
    if (!j["inputs"].is_object()) fail("\"inputs\" must be a script object");
    run.inputs = j["inputs"];
    return run;
}

void LevelRecording::Add(const Action& a, long long frame) {
    // Counted in frames, so the replay's frame-start times meet them exactly.
    json action = {{"at", static_cast<double>(frame - 1 - framesBefore_) * dt_}};
    switch (a.kind) {
        case Action::Kind::Joystick: action["joystick"] = a.value; break;
        case Action::Kind::Touch: action["touch"] = a.value; break;
        case Action::Kind::Click: action["click"] = a.target; break;
        case Action::Kind::Key: action["key"] = a.target; break;
        case Action::Kind::Call:
            action["call"] = a.target;
            if (!a.args.empty()) action["args"] = a.args;
            break;
        case Action::Kind::Set:
            action["set"] = a.target;
            action["value"] = a.value;
            break;
    }
    actions_.push_back(std::move(action));
}

RunDocument LevelRecording::Finish(std::int64_t timeMs) const {
    RunDocument run;
    run.version = GameVersion();
    run.build = BuildName();
    run.level = level_;
    run.difficulty = difficulty_;
    run.timeMs = timeMs;
    run.inputs = {{"actions", actions_}};
    return run;
}

std::optional<std::filesystem::path> KeepBestRun(const std::filesystem::path& dataDir, const RunDocument& run) {
    namespace fs = std::filesystem;
    const fs::path folder = dataDir / "replays";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create " + folder.string() + ": " + ec.message());
    const std::string prefix = "level" + std::to_string(run.level) + "-";
    std::vector<fs::path> beaten;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || e.path().extension() != ".json") continue;
        RunDocument other;
        try {
            other = ParseRunDocument(engine::ParseJson(engine::ReadDataFile(e.path().string()), e.path().string()));
        } catch (const std::exception&) {
            continue;  // not one of ours: left alone
        }
        if (other.level != run.level || other.difficulty != run.difficulty) continue;
        if (other.version == run.version && other.timeMs <= run.timeMs) return std::nullopt;
        beaten.push_back(e.path());
    }
    const fs::path file = folder / (prefix + std::to_string(run.timeMs) + ".json");
    // Crash-safe, as every save: a crash never leaves half a run where the best one was. The
    // beaten run goes only once the new one is in place.
    std::string error;
    if (!engine::platform::ReplaceFileSafely(file, ToJson(run).dump() + "\n", error)) throw std::runtime_error(error);
    bool removed = false;
    for (const fs::path& p : beaten)
        if (p != file && fs::remove(p, ec)) removed = true;
    if (removed) engine::platform::TellReplaced(folder);
    return file;
}

}  // namespace app
