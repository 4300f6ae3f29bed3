#pragma once
// JSON scenes and templates: objects, children, components and their fields by name,
// references by object path, template instances. See docs/scene-format.md.
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/io/Json.h"  // LineColumnOf

namespace engine {

class World;
class GameObject;

// A scene or template that cannot be loaded; the message names file, object and field.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SceneBlueprint;

class SceneLoader {
public:
    // Scene file names by build index, from ROOT/scenes/build.json.
    static std::vector<std::string> ReadBuildList(const std::string& assetRoot);
    // Reads and checks a scene file (syntax, types, fields, value types); builds nothing.
    static std::shared_ptr<const SceneBlueprint> ParseFile(const std::string& path);
    // Creates the scene's objects beside whatever is loaded and resolves their references among
    // themselves and the objects that survive loads. They stay asleep until the caller's
    // World::Batch ends. On failure everything made is taken back and SceneError is thrown.
    static std::vector<GameObject*> BuildDormant(World& world, const SceneBlueprint& scene);
    // The scene file's "settings" object.
    static const nlohmann::json& Settings(const SceneBlueprint& scene);
    // An object a file adds to a template copy (a child that matched none of the copy's, or one
    // below it) under the name of one of the objects the copy brought: most often an override
    // whose path misses or misspells a step.
    struct AddedLikeTemplateObject {
        std::string file;          // where the added object is written
        std::string path;          // the added object
        std::string templatePath;  // the copy's object of that name (the first, if several)
    };
    // Those the scene's file and the templates it uses add, in the order read.
    static const std::vector<AddedLikeTemplateObject>& AddedLikeTemplateObjects(const SceneBlueprint& scene);
    // A copy of ROOT/templates/NAME.json at position, with no rotation; nothing is made when
    // the copy fails (SceneError).
    static GameObject* Instantiate(World& world, const std::string& name, Vec2 position, GameObject* parent);
    static bool TemplateExists(const std::string& assetRoot, const std::string& name);
    // Forgets parsed templates (tests that rewrite template files).
    static void ClearCache();
};

}  // namespace engine
