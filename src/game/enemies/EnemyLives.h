#pragma once
// The health of every ordinary enemy (bomb bug, turret, sniper) and the one way to hurt it:
// DamageEnemy lowers it, starts the enemy's hit reaction and, at zero, carries out the death
// of that kind of enemy.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class EnemyAiMovement;
class Static_Turret_Enemy;
class SniperEnemy;

class EnemyLives : public engine::Component {
public:
    float myLives = 0;
    bool isTurret = false;
    bool isBomb = false;  // tested before isTurret; neither flag means a sniper
    engine::Ref<EnemyAiMovement> bombScript;
    engine::Ref<Static_Turret_Enemy> turretScript;
    engine::Ref<SniperEnemy> sniperScript;

    void DamageEnemy(float damage);

    static void Reflect(engine::Type<EnemyLives>& t);

private:
    bool alreadyDead = false;  // a bug's death has been reported to the room
};

}  // namespace game
