#pragma once
// What a UI control calls when it is used: a list of bindings, each naming a method by
// "ObjectPath:Component.Method" (or ":Component.Method" for the first active instance of that
// component type), called through the reflection registry. A binding may carry constant
// arguments; a slider's binding without them receives the slider's value.
//
// In a scene file an event is a binding string, an object {"call": "...", "args": [...]}, or an
// array of those. Component types and method names (and the argument count, when arguments
// are given) are checked when the scene loads; the object is looked up at the moment of the
// call, since controls may call objects that arrive later (run-wide managers).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Reflection.h"

namespace engine {
class World;
}

namespace engine::ui {

struct UIBinding {
    std::string target;                     // "ObjectPath:Component.Method"
    std::optional<std::vector<json>> args;  // constant arguments, when given
};

// The parts of a binding string. Fails (returns false) on a string without ':' and '.'.
struct MethodPath {
    std::string objectPath;  // empty: the first active instance of the component type
    std::string component;
    std::string method;
};
bool ParseMethodPath(std::string_view text, MethodPath& out);

// The component a method path names in this world, or null with a reason in *error.
Component* ResolveMethodTarget(World& world, const MethodPath& path, std::string* error);

class UIEvent {
public:
    std::vector<UIBinding> bindings;

    bool empty() const { return bindings.empty(); }
    UIEvent& Add(std::string target, std::optional<std::vector<json>> args = std::nullopt) {
        bindings.push_back({std::move(target), std::move(args)});
        return *this;
    }

    // Calls every binding in order. A binding that names nothing, or whose call fails, writes
    // one error line naming `who` (say "onClick of Button on 'PlayerUI/Fire'"), and the others
    // still run. `value` is passed to bindings
    // without constant arguments; without a value they are called with none.
    void Invoke(World& world, std::string_view who, const std::optional<json>& value = std::nullopt) const;
};

}  // namespace engine::ui

namespace engine {

template <>
struct Codec<ui::UIEvent> {
    static constexpr const char* name = "binding \"Object:Component.Method\", {\"call\", \"args\"} or an array";
    static void Read(const json& v, ui::UIEvent& out, LoadContext& ctx);
    static json Write(const ui::UIEvent& e);
};

}  // namespace engine
