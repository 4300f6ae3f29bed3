#pragma once
// The scene checker: loads each scene as the game does and checks what the game's look-ups and
// room sequences rely on, beyond what the loader itself refuses. Every problem is one line
// naming the file, the object and the field.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace scenecheck {

enum class Kind {
    Other,  // a menu, the practice arena, a demo: loads, rooms and navigation only
    Level,  // a level: also the level list and the way from the start to the exit
};

struct SceneToCheck {
    std::string path;     // the scene file
    int buildIndex = -1;  // its build index, -1 when it is not in the build list
    Kind kind = Kind::Other;
};

// The build list's scenes and every other scene file under ROOT/scenes, each once. Build index 1
// and above are levels, and so is a file named level*.json (case-insensitive) outside the list.
std::vector<SceneToCheck> ScenesOf(const std::string& assetRoot);

// The rules: ROOT/config/scene-check.json. Component types named there that the game does not
// have yet are skipped, so a rule switches on when its type is built.
nlohmann::json LoadRules(const std::string& assetRoot);

// The problems of one scene, each a finished line.
std::vector<std::string> CheckScene(const std::string& assetRoot, const SceneToCheck& scene,
                                    const nlohmann::json& rules);

// What may be a mistake but need not be, each a finished line with "warning:" after the file:
// an object a file adds to a template copy under the name of one the copy has elsewhere (most
// often an override whose path misses or misspells a step). A scene that does not load has none;
// CheckScene names what stops it.
std::vector<std::string> WarnScene(const std::string& assetRoot, const SceneToCheck& scene);

}  // namespace scenecheck
