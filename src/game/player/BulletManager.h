#pragma once
// The player's one shield and one shot: firing spends the shield, which grows back after a
// wait and costs health. Enemy fire that lands on the shield breaks it the same way.
#include "engine/Component.h"
#include "engine/Prefab.h"
#include "engine/Reflection.h"
#include "game/player/LivesManager.h"

namespace game {

class Player_Movement;

class BulletManager : public engine::Component {
public:
    engine::Prefab BulletPrefab;
    bool isInFirstLevelWithoutShield = false;
    float PewPewRespawnTime = 2;
    float ShootSpeed = 14;
    bool hasShield = true;
    engine::Ref<LivesManager> livesManager;
    float schildEnergyCost = 5;

    void OnShootButtonClicked();
    void DestroyShield();
    void StartNewShieldCorutine();
    engine::Routine WaitForNewShield(float waittime);
    void ActivateShieldInFirstLevel();

    static void Reflect(engine::Type<BulletManager>& t);

private:
    void Start() override;
    void GetNewShield();
    engine::GameObject* Shield() const;

    engine::Ref<Player_Movement> player_Movement;
};

}  // namespace game
