#pragma once
// The boss's health, counted in hits of the player's projectile. Below 20 it starts the
// boss's second phase, below 10 the third, and at 0 it ends the fight: the end trigger comes
// on, the room manager hears of the death, the health bar goes and the boss is removed.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class BossEnemy;
class CombatRaumManager;

class BossLives : public engine::Component {
public:
    engine::Ref<BossEnemy> BossO;
    engine::Ref<CombatRaumManager> combatManager;
    engine::Ref<engine::GameObject> bossEndTrigger;  // inactive until the death
    engine::Ref<engine::GameObject> bossHealthBar;
    float totalLives = 30;

    // One hit, whatever the projectile's damage. Hits after the death are ignored.
    void DamageBoss();
    void CheckForNewPhase();

    static void Reflect(engine::Type<BossLives>& t);

private:
    void Die();

    // Set when the death steps begin. The boss stays in the scene until the end of that frame,
    // and a second shot in the same physics step must not report the death again: that would
    // lower the room's count twice and send the achievement twice.
    bool isDead = false;
};

}  // namespace game
