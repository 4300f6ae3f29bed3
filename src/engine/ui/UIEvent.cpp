/*
 * Turns binding strings into method calls on live components, and reads and writes them as JSON.
 * ParseMethodPath splits a string into object, component and method, and both loading and calling
 * go through it. ReadBinding throws on a bad binding while loading, whereas Invoke logs the
 * problem and goes on to the next binding. Invoke resolves the target afresh for each call, so no
 * component pointer is kept between calls.
 */
#include "engine/ui/UIEvent.h"

#include "engine/World.h"
#include "engine/platform/Log.h"

namespace engine::ui {

bool ParseMethodPath(std::string_view text, MethodPath& out) {
    // Splits at the last colon, so the object path may itself contain colons: "A:B:Door.Open"
    // gives the path "A:B", component Door and method Open.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view member = text.substr(colon + 1);
    const size_t dot = member.find('.');
    // Both names must be non-empty, so ":.Open" and ":Door." fail. An empty object path is
    // allowed. out is written only after this check, so a failed parse leaves it as it was.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == member.size()) return false;
    out.objectPath = std::string(text.substr(0, colon));
    out.component = std::string(member.substr(0, dot));
    out.method = std::string(member.substr(dot + 1));
    return true;
}

Component* ResolveMethodTarget(World& world, const MethodPath& path, std::string* error) {
    auto fail = [error](std::string why) -> Component* {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // Checked first, so that a misspelled component type is reported as such and not as a missing
    // object.
    if (!TypeRegistry::Get().Find(path.component)) return fail("no component type '" + path.component + "'");
    if (path.objectPath.empty()) {
        Component* c = world.FindFirstByTypeName(path.component);
        if (!c) return fail("no active " + path.component + " in the scene");
        return c;
    }
    bool ambiguous = false;
    GameObject* o = world.FindPath(path.objectPath, &ambiguous);
    // Tested before the null check, so an ambiguous path gets its own message whatever FindPath
    // returned.
    if (ambiguous) return fail("path '" + path.objectPath + "' names more than one object");
    if (!o) return fail("no object at path '" + path.objectPath + "'");
    // Takes the first component whose type name matches exactly. The object keeps ownership; the
    // caller gets a plain pointer.
    for (const auto& c : o->components())
        if (path.component == c->TypeName()) return c.get();
    return fail("object '" + path.objectPath + "' has no " + path.component + " component");
}

void UIEvent::Invoke(World& world, std::string_view who, const std::optional<json>& value) const {
    for (const UIBinding& b : bindings) {
        const std::string where = std::string(who) + " -> " + b.target + ": ";
        MethodPath path;
        if (!ParseMethodPath(b.target, path)) {
            log::Error(where + "not of the form Object:Component.Method");
            continue;
        }
        std::string why;
        Component* target = ResolveMethodTarget(world, path, &why);
        if (!target) {
            log::Error(where + why);
            continue;
        }
        const MethodInfo* m = target->type() ? target->type()->Method(path.method) : nullptr;
        if (!m) {
            log::Error(where + path.component + " has no method '" + path.method + "'");
            continue;
        }
        std::vector<json> args = b.args ? *b.args : std::vector<json>{};
        // The control's value is added only when the binding has no args at all. With a value of
        // 0.5, a binding without args passes 0.5, one with [2] passes 2, and one with an empty
        // list passes nothing.
        if (!b.args && value) args.push_back(*value);
        // Still needed after loading: ReadBinding compares counts only when args are given, and
        // bindings made with Add never go through it.
        if (args.size() != m->parameterTypes.size()) {
            log::Error(where + path.method + " takes " + std::to_string(m->parameterTypes.size()) +
                       " argument(s), the control gives " + std::to_string(args.size()));
            continue;
        }
        // A failure inside the called method is logged in the target's name, and the control's.
        const std::string hook(who);
        world.Guard(target, hook.c_str(), [&] { CallMethod(*target, path.method, args); });
    }
}

}  // namespace engine::ui

namespace engine {

namespace {

ui::UIBinding ReadBinding(const json& v) {
    ui::UIBinding b;
    if (v.is_string()) {
        b.target = v.get<std::string>();
    } else if (v.is_object()) {
        // Rejecting other keys keeps a misspelled "args" from being dropped silently.
        for (auto& [k, value] : v.items())
            if (k != "call" && k != "args") throw ReflectError("unknown key \"" + k + "\" (use \"call\" and \"args\")");
        if (!v.contains("call") || !v["call"].is_string()) throw ReflectError("a binding needs \"call\": \"Object:Component.Method\"");
        b.target = v["call"].get<std::string>();
        if (v.contains("args")) {
            if (!v["args"].is_array()) throw ReflectError("\"args\" must be an array");
            b.args = std::vector<json>(v["args"].begin(), v["args"].end());
        }
    } else {
        throw ReflectError("expected a binding, got " + JsonTypeName(v));
    }
    ui::MethodPath path;
    if (!ui::ParseMethodPath(b.target, path))
        throw ReflectError("'" + b.target + "' is not of the form Object:Component.Method");
    const TypeInfo* type = TypeRegistry::Get().Find(path.component);
    if (!type) throw ReflectError("'" + b.target + "': no component type '" + path.component + "'");
    const MethodInfo* m = type->Method(path.method);
    if (!m) throw ReflectError("'" + b.target + "': " + path.component + " has no method '" + path.method + "'");
    // Without args the count can't be judged yet, as it depends on whether the control supplies a
    // value to Invoke.
    if (b.args && b.args->size() != m->parameterTypes.size())
        throw ReflectError("'" + b.target + "': " + path.method + " takes " + std::to_string(m->parameterTypes.size()) +
                           " argument(s), " + std::to_string(b.args->size()) + " given");
    return b;
}

}  // namespace

void Codec<ui::UIEvent>::Read(const json& v, ui::UIEvent& out, LoadContext&) {
    // Reading replaces the old bindings instead of adding to them, and null therefore gives an
    // empty event.
    out.bindings.clear();
    if (v.is_null()) return;
    if (!v.is_array()) {
        out.bindings.push_back(ReadBinding(v));
        return;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        try {
            out.bindings.push_back(ReadBinding(v[i]));
        } catch (const ReflectError& e) {
            // Puts the array index before the message, so a bad second entry is reported as "[1]:
            // ...".
            throw ReflectError("[" + std::to_string(i) + "]: " + e.what());
        }
    }
}

json Codec<ui::UIEvent>::Write(const ui::UIEvent& e) {
    json a = json::array();
    for (const ui::UIBinding& b : e.bindings) {
        // Absent args become a plain string, while an empty list is kept as an object with "args":
        // []. The two must stay distinct because Invoke treats them differently.
        if (!b.args) {
            a.push_back(b.target);
        } else {
            json o = json::object();
            o["call"] = b.target;
            o["args"] = *b.args;
            a.push_back(std::move(o));
        }
    }
    return a;
}

}  // namespace engine
