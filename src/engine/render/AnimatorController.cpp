#include "engine/render/AnimatorController.h"
#include "engine/io/Json.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/io/SceneLoader.h"

namespace engine {
namespace {

// Checks animated values the way the scene loader checks field values.
struct ControllerCheckContext : LoadContext {
    std::string assetRoot;
    void Defer(Fixup) override { throw ReflectError("references cannot be animated"); }
    GameObject* ResolvePath(const std::string&) override { throw ReflectError("references cannot be animated"); }
    // Runs at load, so a misspelt template or asset name fails with the key's position instead of
    // surfacing during play.
    std::string ResolveTemplate(const std::string& n) override {
        if (!SceneLoader::TemplateExists(assetRoot, n)) throw ReflectError("no template named '" + n + "'");
        return n;
    }
    std::string ResolveAsset(const std::string& relative) override {
        const std::string full = assetRoot + "/" + relative;
        if (!std::filesystem::exists(full)) throw ReflectError("no asset file '" + relative + "'");
        return full;
    }
};

bool IsNumberArray(const json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    return std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); });
}

class ControllerParser {
public:
    ControllerParser(std::string file, std::string assetRoot) : file_(std::move(file)) { check_.assetRoot = std::move(assetRoot); }

    std::shared_ptr<AnimatorController> Controller(const json& j) {
        if (!j.is_object() || !j.contains("states") || !j["states"].is_object())
            Fail("an animation file is {\"default\": NAME, \"states\": {NAME: {...}}}");
        for (auto& [k, v] : j.items())
            if (k != "states" && k != "default") Fail("unknown key \"" + k + "\"");
        auto c = std::make_shared<AnimatorController>();
        c->file = file_;
        c->name = std::filesystem::path(file_).stem().string();
        for (auto& [name, s] : j["states"].items()) c->states.push_back(State(name, s));
        // Checked after the states are read, since Find searches them. Without this key
        // defaultState stays empty.
        if (j.contains("default")) {
            if (!j["default"].is_string()) Fail("\"default\" must be a state name");
            c->defaultState = j["default"].get<std::string>();
            if (!c->Find(c->defaultState)) Fail("the default state '" + c->defaultState + "' is not among the states");
        }
        return c;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        std::string where = file_;
        if (!state_.empty()) where += ": state '" + state_ + "'";
        if (!track_.empty()) where += ": track '" + track_ + "'";
        throw AnimationError(where + ": " + what);
    }

    AnimationState State(const std::string& name, const json& s) {
        state_ = name;
        track_.clear();
        if (!s.is_object()) Fail("a state must be a JSON object");
        for (auto& [k, v] : s.items())
            if (k != "duration" && k != "loop" && k != "tracks" && k != "events") Fail("unknown key \"" + k + "\"");
        AnimationState st;
        st.name = name;
        // A duration of 0 is a still pose: its keys and events can then lie only at time 0.
        if (!s.contains("duration") || !s["duration"].is_number() || s["duration"].get<float>() < 0)
            Fail("needs a \"duration\" in seconds (0 or more)");
        st.duration = s["duration"].get<float>();
        if (s.contains("loop")) {
            if (!s["loop"].is_boolean()) Fail("\"loop\" must be a bool");
            st.loop = s["loop"].get<bool>();
        }
        if (s.contains("tracks")) {
            if (!s["tracks"].is_object()) Fail("\"tracks\" must be an object of property: keys");
            for (auto& [prop, keys] : s["tracks"].items()) st.tracks.push_back(Track(prop, keys, st.duration));
        }
        track_.clear();
        if (s.contains("events")) {
            if (!s["events"].is_array()) Fail("\"events\" must be an array");
            for (const json& e : s["events"]) st.events.push_back(Event(e, st.duration));
            // Animator stops at the first event later than its step, so the order by time is
            // required. The stable sort keeps events of equal time in file order, which is the
            // order they fire in.
            std::stable_sort(st.events.begin(), st.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        state_.clear();
        return st;
    }

    AnimationEvent Event(const json& e, float duration) {
        if (!e.is_object() || !e.contains("time") || !e["time"].is_number() || !e.contains("method") ||
            !e["method"].is_string())
            Fail("an event is {\"time\": seconds, \"method\": name, \"args\": [...]}");
        for (auto& [k, v] : e.items())
            if (k != "time" && k != "method" && k != "args") Fail("event: unknown key \"" + k + "\"");
        AnimationEvent ev;
        ev.time = e["time"].get<float>();
        ev.method = e["method"].get<std::string>();
        // Both ends are allowed. In a looping state of duration 1, events at 1.0 and at 0 both
        // fire when the time wraps.
        if (ev.time < 0 || ev.time > duration) Fail("event '" + ev.method + "': time outside 0..duration");
        if (e.contains("args")) {
            if (!e["args"].is_array()) Fail("event '" + ev.method + "': \"args\" must be an array");
            for (const json& a : e["args"]) ev.args.push_back(a);
        }
        return ev;
    }

    // Resolves the property to a target once, then reads the keys into parallel arrays: entry i of
    // times belongs to entry i of numbers for an interpolated track, or of values for a stepping
    // one. For a stepping field that offers prepare, assigns follows the same index.
    AnimationTrack Track(const std::string& prop, const json& trackJson, float duration) {
        track_ = prop;
        AnimationTrack t;
        t.property = prop;
        std::string local = prop;
        // Head:SpriteRenderer.shape splits into objectPath Head and local SpriteRenderer.shape,
        // and the dot later separates type from field. Without a colon the track aims at the
        // animator's own object.
        if (const size_t colon = prop.find(':'); colon != std::string::npos) {
            t.objectPath = prop.substr(0, colon);
            local = prop.substr(colon + 1);
            if (t.objectPath.empty()) Fail("empty object path before ':'");
        }
        bool step = false;
        const json* keys = &trackJson;
        if (trackJson.is_object()) {
            if (!trackJson.contains("keys")) Fail("a track object needs \"keys\"");
            for (auto& [k, v] : trackJson.items())
                if (k != "keys" && k != "step") Fail("unknown key \"" + k + "\"");
            if (trackJson.contains("step")) {
                if (!trackJson["step"].is_boolean()) Fail("\"step\" must be a bool");
                step = trackJson["step"].get<bool>();
            }
            keys = &trackJson["keys"];
        }
        if (!keys->is_array() || keys->empty()) Fail("keys must be a non-empty array of [time, value]");

        size_t width = 0;  // numbers per value when interpolating
        bool colour = false;
        if (local == "position" || local == "scale") {
            t.target = local == "position" ? AnimationTrack::Target::Position : AnimationTrack::Target::Scale;
            width = 2;
        } else if (local == "rotation") {
            t.target = AnimationTrack::Target::Rotation;
            width = 1;
        } else {
            const size_t dot = local.find('.');
            if (dot == std::string::npos)
                Fail("a property is position, rotation, scale or Type.field");
            const std::string typeName = local.substr(0, dot), fieldName = local.substr(dot + 1);
            t.type = TypeRegistry::Get().Find(typeName);
            // The type must be creatable, because an instance is made below to test the values.
            if (!t.type || !t.type->create) Fail("unknown component type \"" + typeName + "\"");
            t.field = t.type->Field(fieldName);
            if (!t.field) Fail(typeName + " has no field \"" + fieldName + "\"");
            const std::string& tn = t.field->typeName;
            if (tn == Codec<float>::name) {
                width = 1;
            } else if (tn == Codec<Vec2>::name) {
                width = 2;
            } else if (tn == Codec<Color>::name) {
                width = 4;
                colour = true;
            }
        }
        t.interpolate = width > 0 && !step;

        // A throwaway component that takes each key's value through the field's own reader, so a
        // value the field refuses fails now, with the key's index in the message. Transform tracks
        // have no field and are checked by shape instead.
        std::unique_ptr<Component> probe = t.type ? t.type->create() : nullptr;
        float last = -1;
        for (size_t i = 0; i < keys->size(); ++i) {
            const json& k = (*keys)[i];
            const std::string at = "key " + std::to_string(i) + ": ";
            if (!k.is_array() || k.size() != 2 || !k[0].is_number()) Fail(at + "a key is [time, value]");
            const float time = k[0].get<float>();
            if (time < 0 || time > duration) Fail(at + "time outside 0..duration");
            // Equal times are allowed and make a jump: with keys [0.5, 1] and [0.5, 2], times just
            // before 0.5 lead towards 1 and 0.5 itself gives 2, since KeyAt takes the last of
            // equal keys.
            if (time < last) Fail(at + "keys must be in time order");
            last = time;
            json value = k[1];
            if (probe) {
                try {
                    t.field->read(t.type->self(probe.get()), value, check_);
                } catch (const ReflectError& e) {
                    Fail(at + e.what());
                }
            } else if (width == 1 ? !value.is_number() : !IsNumberArray(value, 2)) {
                Fail(at + (width == 1 ? "expected a number of degrees" : "expected [x, y]"));
            }
            if (colour) {
                // Colours may be written as "#rrggbb"; interpolate their channels.
                Color c;
                Codec<Color>::Read(value, c, check_);
                value = json::array({c.r, c.g, c.b, c.a});
            }
            t.times.push_back(time);
            if (t.interpolate) {
                std::vector<float> nums;
                if (value.is_number()) nums.push_back(value.get<float>());
                else
                    for (const json& n : value) nums.push_back(n.get<float>());
                t.numbers.push_back(std::move(nums));
            } else {
                // prepare is optional. Without it assigns stays empty and Animator decodes the
                // stored value at each write.
                if (t.field && t.field->prepare) {
                    try {
                        t.assigns.push_back(t.field->prepare(value, check_));
                    } catch (const ReflectError& e) {
                        Fail(at + e.what());
                    }
                }
                t.values.push_back(std::move(value));
            }
        }
        if (t.interpolate) {
            t.width = static_cast<int>(width);
            // The width is the stride: scale keys [1, 1] and [1.1, 0.9] become 1, 1, 1.1, 0.9, and
            // key 1 starts at index 2.
            for (const auto& n : t.numbers) t.flat.insert(t.flat.end(), n.begin(), n.end());
            t.constant = std::all_of(t.numbers.begin(), t.numbers.end(), [&](const auto& n) { return n == t.numbers[0]; });
        } else {
            t.constant = std::all_of(t.values.begin(), t.values.end(), [&](const json& v) { return v == t.values[0]; });
        }
        track_.clear();
        return t;
    }

    std::string file_;
    std::string state_, track_;
    ControllerCheckContext check_;
};

struct ControllerCacheEntry {
    std::filesystem::file_time_type stamp;
    std::shared_ptr<const AnimatorController> controller;
};

std::map<std::string, ControllerCacheEntry>& ControllerCache() {
    static std::map<std::string, ControllerCacheEntry> cache;
    return cache;
}

// Index of the last key at or before t (0 before the first).
size_t KeyAt(const std::vector<float>& times, float t) {
    // upper_bound gives the first key after t, so the key in force is the one before it. For times
    // 0, 0.5 and 1, both t = 0.5 and t = 0.7 give index 1, and t = 3 gives 2.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    return it == times.begin() ? 0 : static_cast<size_t>(it - times.begin()) - 1;
}

}  // namespace

// Outside the keys the nearest value is held: the first before its time, the last after its time.
// On a key the stored numbers come back unchanged, without blending.
std::vector<float> AnimationTrack::SampleNumbers(float t) const {
    const size_t i = KeyAt(times, t);
    if (i + 1 >= times.size() || t <= times[i]) return numbers[i];
    const float span = times[i + 1] - times[i];
    // Between keys at 0 and 0.5 with values 1 and 1.1, t = 0.25 gives a = 0.5 and the result 1.05.
    const float a = span > 0 ? (t - times[i]) / span : 1.0f;
    std::vector<float> out(numbers[i].size());
    for (size_t k = 0; k < out.size(); ++k) out[k] = Lerp(numbers[i][k], numbers[i + 1][k], a);
    return out;
}

const json& AnimationTrack::SampleStep(float t) const { return values[KeyAt(times, t)]; }

size_t AnimationTrack::KeyIndex(float t) const { return KeyAt(times, t); }

// Writes into the caller's buffer and allocates nothing, which matters because Animator calls it
// per track on each update.
void AnimationTrack::SampleInto(float t, float* out) const {
    // The same arithmetic as SampleNumbers, so both give the same bits.
    const size_t w = static_cast<size_t>(width);
    const size_t i = KeyAt(times, t);
    const float* a = &flat[i * w];
    if (i + 1 >= times.size() || t <= times[i]) {
        for (size_t k = 0; k < w; ++k) out[k] = a[k];
        return;
    }
    const float span = times[i + 1] - times[i];
    const float f = span > 0 ? (t - times[i]) / span : 1.0f;
    const float* b = &flat[(i + 1) * w];
    for (size_t k = 0; k < w; ++k) out[k] = Lerp(a[k], b[k], f);
}

json AnimationTrack::Sample(float t) const {
    if (!interpolate) return SampleStep(t);
    const std::vector<float> n = SampleNumbers(t);
    // A single number is returned bare, not as a one-element array, so a field reader gets it in
    // the form the file uses.
    if (n.size() == 1) return n[0];
    json a = json::array();
    for (float f : n) a.push_back(f);
    return a;
}

// The result points into states, so it is valid while the controller lives; a caller that keeps it
// must hold the shared pointer too.
const AnimationState* AnimatorController::Find(std::string_view state) const {
    for (const AnimationState& s : states)
        if (s.name == state) return &s;
    return nullptr;
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const std::string& text, const std::string& path,
                                                                    const std::string& assetRoot) {
    json j;
    try {
        j = ParseJson(text, path);
    } catch (const JsonError& e) {
        throw AnimationError(e.what());
    }
    ControllerParser p(path, assetRoot);
    return p.Controller(j);
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(const std::string& path,
                                                                   const std::string& assetRoot) {
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path, ec);
    if (ec) throw AnimationError(path + ": cannot open file");
    auto& cache = ControllerCache();
    if (auto it = cache.find(path); it != cache.end() && it->second.stamp == stamp) return it->second.controller;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AnimationError(path + ": cannot open file");
    std::ostringstream ss;
    ss << in.rdbuf();
    auto c = Parse(ss.str(), path, assetRoot);
    cache[path] = {stamp, c};
    return c;
}

void AnimatorController::ClearCache() { ControllerCache().clear(); }

// Null and the empty string both mean no animation. A name must load completely before out is
// changed, so a failed read leaves the old reference in place.
void Codec<AnimationRef>::Read(const json& v, AnimationRef& out, LoadContext& ctx) {
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
        out = {};
        return;
    }
    if (!v.is_string()) throw ReflectError("expected an animation file name, got " + JsonTypeName(v));
    const std::string n = v.get<std::string>();
    if (n.find("..") != std::string::npos || n.find('/') == 0)
        throw ReflectError("'" + n + "' is not a plain asset name");
    const std::string full = ctx.ResolveAsset("animations/" + n + ".json");
    const std::string root = std::filesystem::path(full).parent_path().parent_path().string();
    try {
        out.controller = AnimatorController::Load(full, root);
    } catch (const AnimationError& e) {
        throw ReflectError(e.what());
    }
    out.name = n;
}

}  // namespace engine
