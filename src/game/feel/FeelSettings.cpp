/*
 * Keeps two on/off switches in one cached state for the whole process, backed by a small JSON
 * file. The getters and setters all go through Loaded(), which reads the file only when the cache
 * is stale; a setter changes the cached value and saves it at once. The panel holds no state of
 * its own: it flips a switch through these functions and then rebuilds both labels from them.
 */
#include "game/feel/FeelSettings.h"

#include <filesystem>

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
    bool shake = true;
    bool flashes = true;
};

State& state() {
    static State s;
    return s;
}

std::filesystem::path FileBesidePrefs() {
    const std::filesystem::path prefs = engine::PlayerPrefs::FilePath();
    return prefs.empty() ? std::filesystem::path{} : prefs.parent_path() / "settings.json";
}

// The cache is valid only for the path it was read from, so a changed preferences location causes
// a fresh read without a call to Reload().
State& Loaded() {
    State& s = state();
    const std::filesystem::path file = FileBesidePrefs();
    if (s.loaded && s.file == file) return s;
    // Starts from the defaults, so an in-memory run, an absent file or an absent key leaves a
    // switch on.
    s = State{};
    s.loaded = true;
    s.file = file;
    if (file.empty()) return s;
    std::error_code ec;
    // With the error_code overload a failed check does not throw; it counts as no file.
    if (!std::filesystem::exists(file, ec)) return s;
    const auto text = engine::platform::ReadWholeFile(file);
    try {
        if (!text) throw std::runtime_error("cannot be read");
        const nlohmann::json j = engine::ParseJson(*text, file.string());
        if (!j.is_object()) throw std::runtime_error("is not a JSON object");
        // The loop writes straight into the cached state. An absent key is skipped, but a value of
        // another type makes the whole file count as damaged.
        for (auto [key, field] : {std::pair{"screenShake", &s.shake}, std::pair{"flashes", &s.flashes}}) {
            if (!j.contains(key)) continue;
            if (!j[key].is_boolean()) throw std::runtime_error(std::string("\"") + key + "\" is not true or false");
            *field = j[key].get<bool>();
        }
    } catch (const std::exception& e) {
        std::string error;
        const auto aside = engine::platform::MoveDamagedAside(file, error);
        engine::log::Error("settings file " + file.filename().string() + " is damaged (" + e.what() + "); moved to " +
                           (aside ? aside->filename().string() : "nowhere: " + error) + ", switches back on");
        // An earlier key may already be applied when a later one fails: {"screenShake": false,
        // "flashes": 1} has set shake to false before the throw, so both are reset.
        s.shake = s.flashes = true;
    }
    return s;
}

// Writes the whole object from the two switches, so other keys in the file do not survive a save.
void Save(const State& s) {
    if (s.file.empty()) return;
    const nlohmann::json j = {{"screenShake", s.shake}, {"flashes", s.flashes}};
    std::string error;
    std::error_code ec;
    std::filesystem::create_directories(s.file.parent_path(), ec);
    if (!engine::platform::ReplaceFileSafely(s.file, j.dump(2) + "\n", error))
        engine::log::Error("settings file " + s.file.filename().string() + " not written: " + error);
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
// Only marks the cache stale; the values are replaced at the next Loaded().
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
