#include "game/feel/FeelSettings.h"

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Json.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/SafeFile.h"
#include "game/services/Audio_Manager.h"

namespace game {
namespace {

struct State {
    bool loaded = false;
    std::filesystem::path file;  // empty: in memory only
    bool writable = true;        // false while something we must not write over stands in the file's place
    bool shake = true;
    bool flashes = true;
    nlohmann::json others = nlohmann::json::object();  // keys of a newer build, written back as read
};

State& state() {
    static State s;
    return s;
}

std::filesystem::path FileBesidePrefs() {
    const std::filesystem::path prefs = engine::PlayerPrefs::FilePath();
    return prefs.empty() ? std::filesystem::path{} : prefs.parent_path() / "settings.json";
}

// A switch that reads badly keeps its default (on) and costs nothing else; the file still goes
// aside as it was.
void Read(State& s) {
    using engine::platform::StoredFileRead;
    const StoredFileRead read = engine::platform::OpenStoredFile(s.file);
    if (read.found == StoredFileRead::Found::Nothing) return;
    if (read.found == StoredFileRead::Found::InTheWay) {
        s.writable = false;
        engine::log::Error("Settings file " + s.file.string() + " " + read.reason +
                           "; the switches are on and will not be saved this run");
        return;
    }
    std::vector<std::string> faults;
    bool kept = false;
    if (read.found == StoredFileRead::Found::Damaged) {
        faults.push_back(read.reason);
    } else {
        try {
            const nlohmann::json j = engine::ParseJson(read.text, s.file.string(), engine::kMaxJsonDepth, &faults);
            if (!j.is_object()) throw std::runtime_error("not a JSON object");
            for (const auto& [key, v] : j.items()) {
                bool* field = key == "screenShake" ? &s.shake : key == "flashes" ? &s.flashes : nullptr;
                if (!field) s.others[key] = v;
                else if (v.is_boolean()) *field = v.get<bool>();
                else faults.push_back("\"" + key + "\" is not true or false");
            }
            kept = true;
        } catch (const std::exception& e) {
            faults.insert(faults.begin(), e.what());
        }
    }
    if (faults.empty()) return;
    if (!kept) {
        s.shake = s.flashes = true;
        s.others = nlohmann::json::object();
    }
    const std::string aside = engine::platform::SetAsideDamaged(s.file, s.writable);
    engine::log::Error("Settings file " + s.file.string() + " is damaged (" + engine::platform::JoinFaults(faults) +
                       "); " + aside +
                       (!s.writable ? "; the switches will not be saved this run"
                        : kept      ? ", keeping the switches that read well"
                                    : ", switches back on"));
}

State& Loaded() {
    State& s = state();
    const std::filesystem::path file = FileBesidePrefs();
    if (s.loaded && s.file == file) return s;
    s = State{};
    s.loaded = true;
    s.file = file;
    if (!file.empty()) Read(s);
    return s;
}

void Save(const State& s) {
    if (s.file.empty() || !s.writable) return;
    nlohmann::json j = s.others;
    j["screenShake"] = s.shake;
    j["flashes"] = s.flashes;
    std::string error;
    std::error_code ec;
    std::filesystem::create_directories(s.file.parent_path(), ec);
    if (!engine::platform::ReplaceFileSafely(s.file, j.dump(2) + "\n", error))
        engine::log::Error("Settings file " + s.file.string() + " not written: " + error);
}

}  // namespace

bool FeelSettings::ScreenShake() { return Loaded().shake; }
bool FeelSettings::Flashes() { return Loaded().flashes; }
void FeelSettings::SetScreenShake(bool on) {
    State& s = Loaded();
    s.shake = on;
    Save(s);
}
void FeelSettings::SetFlashes(bool on) {
    State& s = Loaded();
    s.flashes = on;
    Save(s);
}
void FeelSettings::Reload() { state().loaded = false; }

void FeelSettingsPanel::OnEnable() { Show(); }

void FeelSettingsPanel::Show() {
    if (auto* t = shakeLabel.get()) t->text = std::string("Screen shake: ") + (FeelSettings::ScreenShake() ? "on" : "off");
    if (auto* t = flashesLabel.get()) t->text = std::string("Flashes: ") + (FeelSettings::Flashes() ? "on" : "off");
}

void FeelSettingsPanel::ToggleScreenShake() {
    PlaySound("ButtonPress");
    FeelSettings::SetScreenShake(!FeelSettings::ScreenShake());
    Show();
}

void FeelSettingsPanel::ToggleFlashes() {
    PlaySound("ButtonPress");
    FeelSettings::SetFlashes(!FeelSettings::Flashes());
    Show();
}

void FeelSettingsPanel::Reflect(engine::Type<FeelSettingsPanel>& t) {
    t.field("shakeLabel", &FeelSettingsPanel::shakeLabel).field("flashesLabel", &FeelSettingsPanel::flashesLabel);
    t.method("ToggleScreenShake", &FeelSettingsPanel::ToggleScreenShake)
        .method("ToggleFlashes", &FeelSettingsPanel::ToggleFlashes);
}

}  // namespace game

using game::FeelSettingsPanel;
SCHILDWACHT_COMPONENT(FeelSettingsPanel);
