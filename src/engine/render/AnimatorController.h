#pragma once
// Animation data: assets/animations/NAME.json holds an animator's named states.
//
//   { "default": "Idle",
//     "states": {
//       "Idle": { "duration": 1.0, "loop": true,
//                 "tracks": { "SpriteRenderer.color": [[0, "#ffffff"], [0.5, "#ffd0d0"], [1, "#ffffff"]],
//                             "scale": [[0, [1, 1]], [0.5, [1.1, 0.9]], [1, [1, 1]]],
//                             "Head:SpriteRenderer.shape": {"step": true, "keys": [[0, "a"], [0.5, "b"]]} },
//                 "events": [ {"time": 1.0, "method": "StartWalk", "args": []} ] } } }
//
// A track is a property and its keys [time, value]. The property is "position", "rotation" or
// "scale" of the object, or "Type.field" of a component on it; a prefix "Child/Path:" aims at a
// descendant. Numbers, [x, y] and colours are interpolated linearly; other values (names,
// bools) step, as do tracks marked "step". Events call a method by name on the first
// component of the object that has it.
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Reflection.h"

namespace engine {

class AnimationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AnimationTrack {
    enum class Target { Position, Rotation, Scale, Field };
    std::string property;    // as written, for messages
    std::string objectPath;  // below the animator's object; empty for the object itself
    Target target = Target::Field;
    const TypeInfo* type = nullptr;
    const FieldInfo* field = nullptr;

    std::vector<float> times;
    bool interpolate = false;
    std::vector<std::vector<float>> numbers;  // per key, when interpolating
    std::vector<json> values;                 // per key, when stepping

    // Compiled at load, so a frame writes without JSON, strings or look-ups:
    int width = 0;                    // numbers per value when interpolating (1, 2 or 4)
    std::vector<float> flat;          // the keys' numbers one after the other
    std::vector<FieldAssign> assigns; // per key, a stepping field's value decoded once
    bool constant = false;            // every key holds the same value

    // The value at time t: numbers (size 1 for a scalar) or a JSON value.
    std::vector<float> SampleNumbers(float t) const;
    const json& SampleStep(float t) const;
    json Sample(float t) const;
    // The interpolated numbers at time t into out (width of them).
    void SampleInto(float t, float* out) const;
    // The key in force at time t.
    size_t KeyIndex(float t) const;
};

struct AnimationEvent {
    float time = 0;
    std::string method;
    std::vector<json> args;
};

struct AnimationState {
    std::string name;
    float duration = 0;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  // by time
};

struct AnimatorController {
    std::string file;
    std::string name;          // file name without folder and extension
    std::string defaultState;  // may be empty: nothing plays until asked
    std::vector<AnimationState> states;

    const AnimationState* Find(std::string_view state) const;

    // Reads and checks a controller file (types, fields, values, asset names against
    // assetRoot); kept until the file changes. Throws AnimationError naming file, state, track.
    static std::shared_ptr<const AnimatorController> Load(const std::string& path, const std::string& assetRoot);
    static std::shared_ptr<const AnimatorController> Parse(const std::string& text, const std::string& path,
                                                           const std::string& assetRoot);
    static void ClearCache();
};

// An animator's controller field: "bombbug" for animations/bombbug.json.
struct AnimationRef {
    std::string name;
    std::shared_ptr<const AnimatorController> controller;
    bool empty() const { return name.empty(); }
};

template <>
struct Codec<AnimationRef> {
    static constexpr const char* name = "animation file name (animations/NAME.json)";
    static void Read(const json& v, AnimationRef& out, LoadContext& ctx);
    static json Write(const AnimationRef& a) { return a.empty() ? json(nullptr) : json(a.name); }
};

}  // namespace engine
