#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "backend/sdl/SdlInput.h"
#include "engine/Reflection.h"
#include "engine/io/Json.h"

namespace app {

using nlohmann::json;

// A JsonError becomes std::invalid_argument, the type ParseScript throws, so callers can treat bad
// JSON and bad content alike.
Script LoadScript(const std::string& path) {
    json j;
    try {
        j = engine::ParseJson(engine::ReadDataFile(path), path);
    } catch (const engine::JsonError& e) {
        throw std::invalid_argument(std::string("script ") + e.what());
    }
    return ParseScript(j, path);
}

namespace {
// Script numbers end up in transforms and bodies: finite and no larger than data files allow.
bool Reasonable(const json& v) { return v.is_number() && std::fabs(v.get<double>()) <= engine::kMaxFieldMagnitude; }

// {"id": N, "down"|"move"|"up": [x, y]}: a finger at a point of the output, in pixels.
json ParseTouch(const json& v, const std::string& at, const std::function<void(const std::string&)>& fail) {
    const std::string how = at + ": \"touch\" must be {\"id\": 0..9, \"down\", \"move\" or \"up\": [x, y]}";
    if (!v.is_object()) fail(how);
    json out = json::object();
    for (auto& [k, e] : v.items()) {
        if (k == "id") {
            if (!e.is_number_integer() || e.get<long long>() < 0 || e.get<long long>() > 9) fail(how);
            out["id"] = e.get<int>();
        } else if (k == "down" || k == "move" || k == "up") {
            if (out.contains("phase")) fail(how);
            if (!e.is_array() || e.size() != 2 || !Reasonable(e[0]) || !Reasonable(e[1])) fail(how);
            out["phase"] = k;
            out["point"] = e;
        } else {
            fail(at + ": unknown touch key \"" + k + "\"");
        }
    }
    if (!out.contains("id") || !out.contains("phase")) fail(how);
    return out;  // fail() throws
}

}  // namespace

Script ParseScript(const json& j, const std::string& where) {
    auto fail = [&where](const std::string& what) { throw std::invalid_argument(where + ": " + what); };
    if (!j.is_object()) fail("a script is a JSON object with \"actions\", \"watch\" and \"every\"");
    for (auto& [k, v] : j.items())
        if (k != "actions" && k != "watch" && k != "every") fail("unknown script key \"" + k + "\"");
    Script s;
    if (j.contains("every")) {
        if (!j["every"].is_number() || !(j["every"].get<double>() >= 0 && j["every"].get<double>() <= 86400))
            fail("\"every\" must be a number of seconds, 0..86400");
        s.every = j["every"].get<double>();
    }
    if (j.contains("watch")) {
        if (!j["watch"].is_array()) fail("\"watch\" must be an array of paths");
        for (auto& w : j["watch"]) {
            if (!w.is_string()) fail("\"watch\" entries must be strings");
            s.watches.push_back(w.get<std::string>());
        }
    }
    if (j.contains("actions")) {
        if (!j["actions"].is_array()) fail("\"actions\" must be an array");
        int index = 0;
        for (auto& a : j["actions"]) {
            const std::string at = "action " + std::to_string(index++);
            if (!a.is_object()) fail(at + ": must be an object");
            if (!a.contains("at") || !a["at"].is_number() || !(a["at"].get<double>() >= 0 && a["at"].get<double>() <= 86400))
                fail(at + ": needs \"at\", seconds 0..86400");
            Action act;
            act.at = a["at"].get<double>();
            int kinds = 0;
            for (auto& [k, v] : a.items()) {
                if (k == "at") continue;
                if (k == "joystick") {
                    ++kinds;
                    if (!v.is_array() || v.size() != 2 || !Reasonable(v[0]) || !Reasonable(v[1]))
                        fail(at + ": \"joystick\" must be [x, y], finite numbers");
                    act.kind = Action::Kind::Joystick;
                    act.value = v;
                } else if (k == "touch") {
                    ++kinds;
                    act.kind = Action::Kind::Touch;
                    act.value = ParseTouch(v, at, fail);
                } else if (k == "click" || k == "call" || k == "set" || k == "key") {
                    ++kinds;
                    if (!v.is_string() || v.get<std::string>().empty()) fail(at + ": \"" + k + "\" must be a non-empty string");
                    act.target = v.get<std::string>();
                    act.kind = k == "click" ? Action::Kind::Click
                             : k == "call"  ? Action::Kind::Call
                             : k == "set"   ? Action::Kind::Set
                                            : Action::Kind::Key;
                } else if (k == "args") {
                    if (!v.is_array()) fail(at + ": \"args\" must be an array");
                    for (auto& e : v) {
                        if (!e.is_number() && !e.is_boolean() && !e.is_string())
                            fail(at + ": arguments must be numbers, bools or strings");
                        act.args.push_back(e);
                    }
                } else if (k == "value") {
                    act.value = v;
                } else {
                    fail(at + ": unknown key \"" + k + "\"");
                }
            }
            if (kinds != 1) fail(at + ": needs exactly one of joystick, touch, click, call, set, key");
            if (act.kind == Action::Kind::Set && !a.contains("value")) fail(at + ": \"set\" needs a \"value\"");
            if (act.kind == Action::Kind::Key) {
                // The game sees keys by the names the window's keyboard gives them; any other
                // name could never be pressed and would quietly do nothing.
                const std::string canonical = engine::sdl::KeyNameOf(act.target);
                if (canonical != act.target)
                    fail(at + ": unknown key name \"" + act.target + "\"" +
                         (canonical.empty() ? std::string(" (keys are named like \"P\", \"Space\", \"Escape\", \"Left Shift\")")
                                            : " (did you mean \"" + canonical + "\"?)"));
            }
            if (act.kind != Action::Kind::Call && !act.args.empty()) fail(at + ": only \"call\" takes \"args\"");
            s.actions.push_back(std::move(act));
        }
    }
    std::stable_sort(s.actions.begin(), s.actions.end(), [](const Action& x, const Action& y) { return x.at < y.at; });
    return s;
}

}  // namespace app
