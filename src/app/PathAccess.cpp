/*
 * Turns a textual path into a live object or component of the world and then reads, writes or
 * calls what it names. Reading, writing and calling all parse the path first. An empty component
 * part sends them to the object itself, and otherwise they go through ResolveComponent and
 * reflection. Reading answers null for a path that is malformed or resolves to nothing, while
 * writing and calling throw with the reason. No state is kept here between calls, so each call
 * looks its target up afresh.
 */
#include "app/PathAccess.h"

#include <cmath>
#include <stdexcept>

#include "engine/Reflection.h"
#include "engine/World.h"
#include "engine/ui/UIEvent.h"

namespace app {

using nlohmann::json;

// The colon decides the form. Without one the last dot splits, so object names may hold dots:
// "Door.001.position" gives object "Door.001" and member "position". With one the first dot after
// it splits, and the object part may be empty.
ParsedPath ParsePath(const std::string& path) {
    ParsedPath p;
    const size_t colon = path.find(':');
    if (colon != std::string::npos) {
        p.object = path.substr(0, colon);
        const std::string rest = path.substr(colon + 1);
        const size_t dot = rest.find('.');
        // An empty component must not get through: the other functions take it to mean an object
        // property.
        if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
            throw std::invalid_argument("path '" + path + "' must be Object:Component.member");
        p.component = rest.substr(0, dot);
        p.member = rest.substr(dot + 1);
        return p;
    }
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == path.size())
        throw std::invalid_argument("path '" + path + "' must be Object.position/.rotation/.active or Object:Component.member");
    p.object = path.substr(0, dot);
    p.member = path.substr(dot + 1);
    // Since other names stop here, the object branches below can treat whatever is neither
    // position nor rotation as active.
    if (p.member != "position" && p.member != "rotation" && p.member != "active")
        throw std::invalid_argument("path '" + path + "': an object offers .position, .rotation and .active");
    return p;
}

// Ambiguity is tested before the pointer, so whatever FindPath returned is dropped when several
// objects match. The reason is written only on failure, and why may be null.
engine::GameObject* ResolveObject(engine::World& w, const std::string& objectPath, std::string* why) {
    bool ambiguous = false;
    engine::GameObject* o = w.FindPath(objectPath, &ambiguous);
    if (ambiguous) {
        if (why) *why = "'" + objectPath + "' names more than one object";
        return nullptr;
    }
    if (!o && why) *why = "no object at '" + objectPath + "'";
    return o;
}

engine::Component* ResolveComponent(engine::World& w, const ParsedPath& p, std::string* why) {
    return engine::ui::ResolveMethodTarget(w, {p.object, p.component, p.member}, why);
}

json ReadPath(engine::World& w, const std::string& path) {
    ParsedPath p;
    try {
        p = ParsePath(path);
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
    if (p.component.empty()) {
        engine::GameObject* o = ResolveObject(w, p.object, nullptr);
        if (!o) return nullptr;
        if (p.member == "position") {
            const engine::Vec2 v = o->transform().position();
            return json::array({v.x, v.y});
        }
        if (p.member == "rotation") return o->transform().rotation();
        return o->activeSelf();
    }
    engine::Component* c = ResolveComponent(w, p, nullptr);
    if (!c || !c->type()) return nullptr;
    // A reflected field wins over the object's property of the same name.
    if (!c->type()->Field(p.member)) {
        // The component's own object, for copies that share a name (":turretBullet.position").
        if (p.member == "position") {
            const engine::Vec2 v = c->transform().position();
            return json::array({v.x, v.y});
        }
        if (p.member == "rotation") return c->transform().rotation();
        if (p.member == "active") return c->gameObject().activeSelf();
        return nullptr;
    }
    return engine::ReadField(*c, p.member);
}

// A malformed path leaves as ParsePath's std::invalid_argument; an unresolved target or a refused
// value as std::runtime_error. Object properties are checked in full before the setter runs, so a
// refused value changes nothing.
void WritePath(engine::World& w, const std::string& path, const json& value) {
    const ParsedPath p = ParsePath(path);
    std::string why;
    if (p.component.empty()) {
        engine::GameObject* o = ResolveObject(w, p.object, &why);
        if (!o) throw std::runtime_error(why);
        // Checked like numbers in scene files before they reach a transform (and its body).
        auto fits = [](const json& n) { return n.is_number() && std::fabs(n.get<double>()) <= engine::kMaxFieldMagnitude; };
        if (p.member == "position") {
            // The size test must come before the indexing: reading past the end of a const JSON
            // array is undefined.
            if (!value.is_array() || value.size() != 2 || !fits(value[0]) || !fits(value[1]))
                throw std::runtime_error(path + " takes [x, y], finite and at most 1e6 in size");
            o->transform().SetPosition({value[0].get<float>(), value[1].get<float>()});
        } else if (p.member == "rotation") {
            if (!fits(value)) throw std::runtime_error(path + " takes a number of degrees, finite and at most 1e6 in size");
            o->transform().SetRotation(value.get<float>());
        } else {
            if (!value.is_boolean()) throw std::runtime_error(path + " takes true or false");
            o->SetActive(value.get<bool>());
        }
        return;
    }
    engine::Component* c = ResolveComponent(w, p, &why);
    if (!c) throw std::runtime_error(why);
    try {
        // The name goes straight to reflection; ReadPath's fallback to the object's own properties
        // is not tried here.
        engine::WriteField(*c, p.member, value);
    } catch (const engine::ReflectError& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

void CallPath(engine::World& w, const std::string& path, const std::vector<json>& args) {
    const ParsedPath p = ParsePath(path);
    // "Player.active" parses well but has no component to call.
    if (p.component.empty()) throw std::runtime_error("'" + path + "' names no component method");
    std::string why;
    engine::Component* c = ResolveComponent(w, p, &why);
    if (!c) throw std::runtime_error(why);
    // A ReflectError is caught inside the guarded call and carried out in this pointer, then
    // rethrown once Guard has returned, so the caller learns of it. Other exceptions from the
    // method are left to Guard.
    std::exception_ptr failure;
    w.Guard(c, p.member.c_str(), [&] {
        try {
            engine::CallMethod(*c, p.member, args);
        } catch (const engine::ReflectError& e) {
            failure = std::make_exception_ptr(std::runtime_error(path + ": " + e.what()));
        }
    });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace app
