#pragma once
// The death screen: its panel is shown when the player's health reaches zero (the player's
// health shows and hides it directly); its restart control reloads the level.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class DiedMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> DiedPanel;

    void PlayerDied();
    void PlayerDochNichtDed();
    // The current scene again from scratch: no fade, no sound, the time scale as it is.
    void LevelRestart();

    static void Reflect(engine::Type<DiedMenu>& t);
};

}  // namespace game
