#pragma once
// Paths into the running scene, as scripts and watches name them:
//   "Room/Door:DoorOpening.OpenTime"  a component's field or method on an object
//   ":CombatRaumManager.enemyCounter" the first active instance of that component type
//   "Player.position" / ".rotation" / ".active"  the object itself
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class World;
class Component;
class GameObject;
}  // namespace engine

namespace app {

struct ParsedPath {
    std::string object;     // empty: look up by component type
    std::string component;  // empty: an object property
    std::string member;     // field, method or object property
};

// Throws std::invalid_argument for a malformed path.
ParsedPath ParsePath(const std::string& path);

// The component the path names, or null (with *why filled in).
engine::Component* ResolveComponent(engine::World& w, const ParsedPath& p, std::string* why);
engine::GameObject* ResolveObject(engine::World& w, const std::string& objectPath, std::string* why);

// Watch value: null when the path names nothing.
nlohmann::json ReadPath(engine::World& w, const std::string& path);
// Throw std::runtime_error with the reason when the path names nothing or the value does not fit.
void WritePath(engine::World& w, const std::string& path, const nlohmann::json& value);
void CallPath(engine::World& w, const std::string& path, const std::vector<nlohmann::json>& args);

}  // namespace app
