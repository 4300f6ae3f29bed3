#pragma once
// The headless runner's input script: {"actions": [...], "watch": [...], "every": SECONDS}.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace app {

struct Action {
    enum class Kind { Joystick, Click, Call, Set, Key, Touch };
    double at = 0;
    Kind kind = Kind::Call;
    std::string target;              // path, button path or key name
    nlohmann::json value;            // joystick deflection, set value; a touch's {"id", "phase", "point"}
    std::vector<nlohmann::json> args;  // call arguments
};

struct Script {
    std::vector<Action> actions;  // sorted by time, stable
    std::vector<std::string> watches;
    double every = 0;  // 0: watches only at the end
};

// Throws std::invalid_argument naming the file and the action.
Script LoadScript(const std::string& path);
Script ParseScript(const nlohmann::json& j, const std::string& where);

}  // namespace app
