#include "game/feel/Hud.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/World.h"
#include "game/flow/Timer_.h"
#include "game/player/BulletManager.h"

namespace game {

std::string Hud::FormatClock(float seconds) {
    if (!(seconds > 0)) seconds = 0;
    // Rounded to tenths first, so 59.96 becomes 1:00.0 rather than 0:60.0.
    const long long tenths = std::llround(static_cast<double>(seconds) * 10.0);
    return fmt::format("{}:{:02}.{}", tenths / 600, (tenths / 10) % 60, tenths % 10);
}

void Hud::Update() {
    if (auto* t = clockText.get()) {
        // A scene without a level clock (a test arena) shows none.
        const Timer_* timer = engine::FindFirst<Timer_>();
        t->text = timer ? FormatClock(timer->time) : std::string();
    }
    if (auto* t = levelText.get()) {
        const int index = world().activeSceneIndex();
        t->text = index > 0 ? fmt::format("LEVEL {}", index) : std::string();
    }
    if (auto* t = shieldText.get()) {
        const BulletManager* bullets = engine::FindFirst<BulletManager>();
        // The first level starts without a shield: none to be up or down until the unlock.
        const bool none = bullets && bullets->isInFirstLevelWithoutShield;
        const bool up = bullets && bullets->hasShield && !none;
        t->text = none ? "NO SHIELD" : up ? "SHIELD UP" : "SHIELD DOWN";
        t->color = up ? shieldUpColor : shieldDownColor;
    }
}

void Hud::Reflect(engine::Type<Hud>& t) {
    t.field("clockText", &Hud::clockText)
        .field("levelText", &Hud::levelText)
        .field("shieldText", &Hud::shieldText)
        .field("shieldUpColor", &Hud::shieldUpColor)
        .field("shieldDownColor", &Hud::shieldDownColor);
}

}  // namespace game

using game::Hud;
SCHILDWACHT_COMPONENT(Hud);
