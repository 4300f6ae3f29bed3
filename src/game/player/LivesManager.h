#pragma once
// The player's health: the single entry for damage and healing, regeneration at the
// difficulty's rate, enemy bullet contacts, the number on screen and the death screen.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/Text.h"

namespace game {

class LivesManager : public engine::Component {
public:
    float healthRegenerationAmount = 1;
    float simplehealthRegenerationAmount = 2;
    float normalhealthRegenerationAmount = 1;
    float nightmarehealthRegenerationAmount = 0.5f;
    float simpledamageFromTurretBullet = 5;
    float normaldamageFromTurretBullet = 10;
    float nightmaredamageFromTurretBullet = 20;
    engine::Ref<engine::ui::Text> livesCounter;
    float startLives = 100;
    float currentLives = 100;
    float damageFromTurretBullet = 10;
    bool selfdemage = false;  // while set, damage plays no sound (the shield's own cost)

    void ChangePlayerLives(float changeAmount);
    void Revive_Player();
    void PlayerToFullLives();

    static void Reflect(engine::Type<LivesManager>& t);

private:
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& other) override;
    // The scene's death panel, or null with one error line per death when there is none.
    engine::GameObject* DeathPanel();

    bool deathScreenMissingReported_ = false;
};

}  // namespace game
