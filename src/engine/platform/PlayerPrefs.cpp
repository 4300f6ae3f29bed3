#include "engine/platform/PlayerPrefs.h"
#include "engine/io/Json.h"

#include "engine/platform/Log.h"
#include "engine/platform/SafeFile.h"

#include <pwd.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, float>;
using Values = std::map<std::string, Value, std::less<>>;

constexpr int kPrefsFileVersion = 1;
constexpr const char* kFileName = "prefs.json";

struct Store {
    Values values;
    // Top-level keys this build does not know (a newer build's data), written back as read.
    nlohmann::ordered_json others = nlohmann::ordered_json::object();
    fs::path file;         // empty: in memory only
    bool persist = false;  // false also when a damaged file could not be moved out of the way
};

Store& store() {
    static Store s;
    return s;
}

std::optional<Store>& setAside() {
    static std::optional<Store> s;
    return s;
}

// The double whose JSON text is shortest while still reading back as exactly this float:
// a stored 0.1f shows as 0.1 in the file, not as 0.10000000149011612.
double ToJsonNumber(float f) {
    char buf[64];
    const auto shortest = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0.0;
    const auto parsed = std::from_chars(buf, shortest.ptr, d);
    if (shortest.ec == std::errc() && parsed.ec == std::errc() &&
        std::bit_cast<std::uint32_t>(static_cast<float>(d)) == std::bit_cast<std::uint32_t>(f))
        return d;
    return static_cast<double>(f);  // exact, so always safe
}

// Checks every value's type and range. nullopt with the reason when the file cannot be read
// as preferences at all; a value that reads badly is left out with its fault in FAULTS, and
// the rest are kept. Top-level keys other than version, ints and floats go to *others.
std::optional<Values> Parse(const std::string& text, const std::string& file, std::vector<std::string>& faults,
                            nlohmann::ordered_json* others) {
    nlohmann::ordered_json doc;
    try {
        doc = ParseOrderedJson(text, file, kMaxJsonDepth, &faults);
    } catch (const JsonError& e) {
        faults.insert(faults.begin(), e.what());
        return std::nullopt;
    }
    if (!doc.is_object()) {
        faults.insert(faults.begin(), "not a JSON object");
        return std::nullopt;
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() ||
        version->get<std::int64_t>() != kPrefsFileVersion) {
        faults.insert(faults.begin(), "missing or unknown \"version\"");
        return std::nullopt;
    }

    Values values;
    *others = nlohmann::ordered_json::object();
    for (const auto& [key, v] : doc.items())
        if (key != "version" && key != "ints" && key != "floats") (*others)[key] = v;
    if (const auto ints = doc.find("ints"); ints != doc.end() && !ints->is_object()) {
        faults.push_back("\"ints\" is not an object");
    } else if (ints != doc.end()) {
        for (const auto& [key, v] : ints->items()) {
            bool inRange = false;
            if (v.is_number_unsigned())
                inRange = v.get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<int>::max()};
            else if (v.is_number_integer())
                inRange = v.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                          v.get<std::int64_t>() <= std::numeric_limits<int>::max();
            else {
                faults.push_back("int \"" + key + "\" is not an integer");
                continue;
            }
            if (!inRange) {
                faults.push_back("int \"" + key + "\" is out of range");
                continue;
            }
            values.emplace(key, static_cast<int>(v.get<std::int64_t>()));
        }
    }
    std::vector<std::string> both;
    if (const auto floats = doc.find("floats"); floats != doc.end() && !floats->is_object()) {
        faults.push_back("\"floats\" is not an object");
    } else if (floats != doc.end()) {
        for (const auto& [key, v] : floats->items()) {
            if (!v.is_number()) {
                faults.push_back("float \"" + key + "\" is not a number");
                continue;
            }
            // Anything below FLT_MAX plus half a step rounds to a finite float; the shortest
            // text of FLT_MAX itself reads back as a double just above it.
            constexpr double kFloatLimit = 0x1.ffffffp127;
            const double d = v.get<double>();
            if (!(std::fabs(d) < kFloatLimit)) {
                faults.push_back("float \"" + key + "\" is out of range");
                continue;
            }
            if (!values.emplace(key, static_cast<float>(d)).second) {
                faults.push_back("\"" + key + "\" is stored both as int and as float");
                both.push_back(key);  // neither is kept: which one was meant?
            }
        }
    }
    for (const std::string& key : both) values.erase(key);
    return values;
}

std::string Serialize(const Values& values, const nlohmann::ordered_json& others) {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) ints[key] = *i;
        // JSON has no NaN or infinity; such a value lives in memory only (SetFloat says so).
        else if (const float f = std::get<float>(value); std::isfinite(f)) floats[key] = ToJsonNumber(f);
    }
    nlohmann::ordered_json doc;
    doc["version"] = kPrefsFileVersion;
    doc["ints"] = std::move(ints);
    doc["floats"] = std::move(floats);
    for (const auto& [key, v] : others.items()) doc[key] = v;
    return doc.dump(2) + "\n";
}

void Persist() {
    Store& s = store();
    if (!s.persist) return;
    std::string error;
    if (!platform::ReplaceFileSafely(s.file, Serialize(s.values, s.others), error))
        log::Error("Stored preferences not saved: " + error);
}

}  // namespace

void PlayerPrefs::Open(const fs::path& dir) {
    Store& s = store();
    s.values.clear();
    s.others = nlohmann::ordered_json::object();
    s.file = dir / kFileName;
    s.persist = true;

    std::error_code ec;
    // The folders that do not exist yet, outermost first, to make each new entry durable.
    std::vector<fs::path> created;
    for (fs::path p = dir; !p.empty() && !fs::exists(p, ec) && !ec; p = p.parent_path()) {
        created.insert(created.begin(), p);
        if (p == p.parent_path()) break;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        // Keep going: values still work for this run, and each write reports its failure.
        log::Error("Cannot create the data directory " + dir.string() + ": " + ec.message());
        return;
    }
    for (const fs::path& p : created) platform::SyncDirectory(p.parent_path());
    if (!created.empty()) platform::SyncDirectory(dir);
    const platform::StoredFileRead read = platform::OpenStoredFile(s.file);
    using Found = platform::StoredFileRead::Found;
    if (read.found == Found::Nothing) return;  // first run
    if (read.found == Found::InTheWay) {
        // Not a damaged file to move aside: something else stands where the file belongs.
        s.persist = false;
        log::Error("Stored preferences file " + s.file.string() + " " + read.reason +
                   "; preferences will not be saved this run");
        return;
    }

    std::vector<std::string> faults;
    std::optional<Values> loaded;
    if (read.found == Found::Damaged) faults.push_back(read.reason);
    else loaded = Parse(read.text, kFileName, faults, &s.others);
    if (loaded) s.values = std::move(*loaded);
    else s.others = nlohmann::ordered_json::object();
    if (faults.empty()) return;

    const std::string aside = platform::SetAsideDamaged(s.file, s.persist);
    log::Error("Stored preferences file " + s.file.string() + " is damaged (" + platform::JoinFaults(faults) +
               "); " + aside +
               (!s.persist ? "; preferences will not be saved this run"
                : loaded   ? ", keeping its other values"
                           : ", starting with empty preferences"));
}

void PlayerPrefs::OpenInMemory() {
    Store& s = store();
    s.values.clear();
    s.others = nlohmann::ordered_json::object();
    s.file.clear();
    s.persist = false;
}

void PlayerPrefs::SetAside() {
    if (setAside()) return;
    setAside() = std::move(store());
    store() = Store{};
}

void PlayerPrefs::TakeBack() {
    if (!setAside()) return;
    store() = std::move(*setAside());
    setAside().reset();
}

int PlayerPrefs::GetInt(const std::string& key) {
    const Values& values = store().values;
    const auto it = values.find(key);
    if (it == values.end()) return 0;
    const int* i = std::get_if<int>(&it->second);
    return i ? *i : 0;
}

float PlayerPrefs::GetFloat(const std::string& key) {
    const Values& values = store().values;
    const auto it = values.find(key);
    if (it == values.end()) return 0.0f;
    const float* f = std::get_if<float>(&it->second);
    return f ? *f : 0.0f;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    store().values.insert_or_assign(key, Value(value));
    Persist();
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    store().values.insert_or_assign(key, Value(value));
    if (!std::isfinite(value))
        log::Error("Stored preference \"" + key + "\" is not a finite number; kept for this run only");
    Persist();
}

bool PlayerPrefs::HasKey(const std::string& key) { return store().values.contains(key); }

nlohmann::json PlayerPrefs::Snapshot() {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : store().values) {
        if (const int* i = std::get_if<int>(&value)) out[key] = *i;
        else out[key] = ToJsonNumber(std::get<float>(value));
    }
    return out;
}

fs::path PlayerPrefs::DefaultDataDir() {
    // Relative XDG paths are invalid by the base-directory rules and are ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "schildwacht";
    fs::path home;
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    else return fs::temp_directory_path() / "schildwacht";
    return home / ".local" / "share" / "schildwacht";
}

fs::path PlayerPrefs::FilePath() { return store().file; }

}  // namespace engine
