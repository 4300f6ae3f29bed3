#pragma once
// A health bar drawn by scaling a sprite: the player's health, or the boss's with a percentage.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Text.h"
#include "game/boss/BossLives.h"
#include "game/player/LivesManager.h"

namespace game {

class HealthBarManager : public engine::Component {
public:
    engine::Ref<LivesManager> livesManager;
    engine::Ref<BossLives> bossLives;
    engine::Ref<engine::ui::Text> BosHealthText;
    float BarLength = 1;
    float maxLives = 100;
    engine::Ref<engine::GameObject> healthBarSprite;
    bool isBossHealthBar = false;

    static void Reflect(engine::Type<HealthBarManager>& t);

private:
    void Update() override;
};

}  // namespace game
