#pragma once
// JSON scenes and templates: objects, children, components and their fields by name,
// references by object path, template instances. See docs/scene-format.md.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Math.h"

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
    // Creates the scene's objects, resolves references, then wakes the active ones.
    static void Build(World& world, const std::shared_ptr<const SceneBlueprint>& scene, const std::string& path);
    // A copy of ROOT/templates/NAME.json at position, with no rotation.
    static GameObject* Instantiate(World& world, const std::string& name, Vec2 position, GameObject* parent);
    static bool TemplateExists(const std::string& assetRoot, const std::string& name);
    // Forgets parsed templates (tests that rewrite template files).
    static void ClearCache();
};

// Line and column of a byte offset in text, for syntax errors.
std::pair<int, int> LineColumnOf(const std::string& text, size_t offset);

}  // namespace engine
