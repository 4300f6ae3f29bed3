#pragma once
// A template field: names a file assets/templates/NAME.json to copy at run time.
#include <string>

namespace engine {

struct Prefab {
    std::string name;
    bool empty() const { return name.empty(); }
};

}  // namespace engine
