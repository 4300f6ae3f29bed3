#pragma once
// The death screen: its panel is shown when the player's health reaches zero.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class DiedMenu : public engine::Component {
public:
    engine::Ref<engine::GameObject> DiedPanel;

    static void Reflect(engine::Type<DiedMenu>& t) { t.field("DiedPanel", &DiedMenu::DiedPanel); }
};

}  // namespace game
