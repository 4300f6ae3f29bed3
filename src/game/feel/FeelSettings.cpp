#include "game/feel/FeelSettings.h"

#include <algorithm>
#include <cmath>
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
    bool floating = true;
    double deadZone = 0.1;  // kept as read, so a save writes back the same number
    bool leftHanded = false;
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
                           "; the settings keep their defaults and will not be saved this run");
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
                bool* field = key == "screenShake"        ? &s.shake
                              : key == "flashes"          ? &s.flashes
                              : key == "floatingJoystick" ? &s.floating
                              : key == "leftHanded"       ? &s.leftHanded
                                                          : nullptr;
                if (key == "deadZone") {
                    if (v.is_number() && v.get<double>() >= 0 && v.get<double>() <= FeelSettings::kMaxDeadZone)
                        s.deadZone = v.get<double>();
                    else
                        faults.push_back("\"deadZone\" is not a number from 0 to 0.5");
                } else if (!field) {
                    s.others[key] = v;
                } else if (v.is_boolean()) {
                    *field = v.get<bool>();
                } else {
                    faults.push_back("\"" + key + "\" is not true or false");
                }
            }
            kept = true;
        } catch (const std::exception& e) {
            faults.insert(faults.begin(), e.what());
        }
    }
    if (faults.empty()) return;
    if (!kept) {
        const std::filesystem::path file = s.file;
        const bool writable = s.writable;
        s = State{};
        s.loaded = true;
        s.file = file;
        s.writable = writable;
    }
    const std::string aside = engine::platform::SetAsideDamaged(s.file, s.writable);
    engine::log::Error("Settings file " + s.file.string() + " is damaged (" + engine::platform::JoinFaults(faults) +
                       "); " + aside +
                       (!s.writable ? "; the switches will not be saved this run"
                        : kept      ? ", keeping the switches that read well"
                                    : ", settings back to their defaults"));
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
    j["floatingJoystick"] = s.floating;
    j["deadZone"] = s.deadZone;
    j["leftHanded"] = s.leftHanded;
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
bool FeelSettings::FloatingJoystick() { return Loaded().floating; }
float FeelSettings::DeadZone() { return static_cast<float>(Loaded().deadZone); }
bool FeelSettings::LeftHanded() { return Loaded().leftHanded; }
void FeelSettings::SetFloatingJoystick(bool on) {
    State& s = Loaded();
    s.floating = on;
    Save(s);
}
void FeelSettings::SetDeadZone(float fraction) {
    State& s = Loaded();
    const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, kMaxDeadZone) : kDefaultDeadZone;
    s.deadZone = std::round(static_cast<double>(f) * 1000) / 1000;  // 0.15, not 0.15000000596
    Save(s);
}
void FeelSettings::SetLeftHanded(bool on) {
    State& s = Loaded();
    s.leftHanded = on;
    Save(s);
}
void FeelSettings::Reload() { state().loaded = false; }

void FeelSettingsPanel::OnEnable() { Show(); }

void FeelSettingsPanel::Show() {
    if (auto* t = shakeLabel.get()) t->text = std::string("Screen shake: ") + (FeelSettings::ScreenShake() ? "on" : "off");
    if (auto* t = flashesLabel.get()) t->text = std::string("Flashes: ") + (FeelSettings::Flashes() ? "on" : "off");
    if (auto* t = joystickLabel.get())
        t->text = std::string("Joystick: ") + (FeelSettings::FloatingJoystick() ? "floating" : "fixed");
    if (auto* t = deadZoneLabel.get())
        t->text = "Dead zone: " + std::to_string(static_cast<int>(std::lround(FeelSettings::DeadZone() * 100))) + " %";
    if (auto* t = handLabel.get()) t->text = std::string("Left-handed: ") + (FeelSettings::LeftHanded() ? "on" : "off");
}

void FeelSettingsPanel::ToggleJoystick() {
    PlaySound("ButtonPress");
    FeelSettings::SetFloatingJoystick(!FeelSettings::FloatingJoystick());
    Show();
}

void FeelSettingsPanel::StepDeadZone() {
    PlaySound("ButtonPress");
    // In whole steps of 5 %, so a value read from the file lands on the next step up.
    const long step = std::lround(std::floor(FeelSettings::DeadZone() * 20 + 1e-3f)) + 1;
    FeelSettings::SetDeadZone(step > 5 ? 0.0f : static_cast<float>(step) * 0.05f);
    Show();
}

void FeelSettingsPanel::ToggleLeftHanded() {
    PlaySound("ButtonPress");
    FeelSettings::SetLeftHanded(!FeelSettings::LeftHanded());
    Show();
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
    t.field("shakeLabel", &FeelSettingsPanel::shakeLabel)
        .field("flashesLabel", &FeelSettingsPanel::flashesLabel)
        .field("joystickLabel", &FeelSettingsPanel::joystickLabel)
        .field("deadZoneLabel", &FeelSettingsPanel::deadZoneLabel)
        .field("handLabel", &FeelSettingsPanel::handLabel);
    t.method("ToggleScreenShake", &FeelSettingsPanel::ToggleScreenShake)
        .method("ToggleFlashes", &FeelSettingsPanel::ToggleFlashes)
        .method("ToggleJoystick", &FeelSettingsPanel::ToggleJoystick)
        .method("StepDeadZone", &FeelSettingsPanel::StepDeadZone)
        .method("ToggleLeftHanded", &FeelSettingsPanel::ToggleLeftHanded);
}

}  // namespace game

using game::FeelSettingsPanel;
SCHILDWACHT_COMPONENT(FeelSettingsPanel);
