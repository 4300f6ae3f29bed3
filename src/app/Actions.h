#pragma once
// Applying a script's input action to the running world, as the headless runner and the
// window's bot and replay do. Key actions are the caller's (they last one frame).
#include "app/Script.h"

namespace engine {
class World;
}

namespace app {

// Throws std::runtime_error with the reason when the action's target names nothing usable.
void ApplyAction(engine::World& w, const Action& a);

}  // namespace app
