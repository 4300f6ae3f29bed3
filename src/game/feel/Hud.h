#pragma once
// The heads-up display of a level: the level clock (the level's Timer_, as m:ss.s), the level
// number and whether the shield is up. It only reads the game's components.
#include <string>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Text.h"

namespace game {

class Hud : public engine::Component {
public:
    engine::Ref<engine::ui::Text> clockText;
    engine::Ref<engine::ui::Text> levelText;
    engine::Ref<engine::ui::Text> shieldText;
    engine::Color shieldUpColor{0.45f, 0.85f, 1, 1};
    engine::Color shieldDownColor{1, 0.55f, 0.35f, 1};

    // Seconds as m:ss.s (59.96 shows as 1:00.0; below zero reads 0:00.0).
    static std::string FormatClock(float seconds);

    static void Reflect(engine::Type<Hud>& t);

private:
    void Update() override;
};

}  // namespace game
