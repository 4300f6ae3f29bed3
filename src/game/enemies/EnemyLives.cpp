#include "game/enemies/EnemyLives.h"

#include <stdexcept>

#include "engine/World.h"
#include "game/enemies/EnemyAiMovement.h"
#include "game/enemies/SniperEnemy.h"
#include "game/enemies/Static_Turret_Enemy.h"
#include "game/player/PickupSpawner.h"
#include "game/rooms/CombatRaumManager.h"

namespace game {
namespace {

// Looked up at the moment of death: a scene where enemies can die must hold one.
template <class T>
T& SceneOne(const char* what) {
    T* found = engine::FindFirst<T>();
    if (!found) throw std::runtime_error(std::string("an enemy died, but the scene has no ") + what);
    return *found;
}

}  // namespace

void EnemyLives::DamageEnemy(float damage) {
    myLives -= damage;

    // Every hit shows, the killing one and those on an already dead bug included.
    if (isBomb) bombScript->animator->Play("Spider_Hit");
    else if (isTurret) turretScript->StartHit();
    else sniperScript->StartHit();

    if (myLives > 0) return;

    if (isBomb) {
        if (!alreadyDead) {
            SceneOne<CombatRaumManager>("CombatRaumManager").BombDied();
            alreadyDead = true;
        }
        // The bug removes itself at the end of its blow-up; a further hit only restarts it.
        bombScript->StartEnemySelfBlowUp();
        return;
    }

    SceneOne<CombatRaumManager>("CombatRaumManager").EnemyDied();
    const engine::Vec2 at = transform().position();
    SceneOne<PickupSpawner>("PickupSpawner").SpawnPickup({at.x, at.y});
    // A turret's health sits two levels below the object that holds the whole turret.
    engine::GameObject* doomed = &gameObject();
    if (isTurret) {
        doomed = doomed->parent() ? doomed->parent()->parent() : nullptr;
        if (!doomed) throw std::runtime_error("turret health on '" + gameObject().Path() + "' is not two levels below its turret");
    }
    engine::Destroy(doomed);
}

void EnemyLives::Reflect(engine::Type<EnemyLives>& t) {
    t.field("myLives", &EnemyLives::myLives)
        .field("isTurret", &EnemyLives::isTurret)
        .field("isBomb", &EnemyLives::isBomb)
        .field("bombScript", &EnemyLives::bombScript)
        .field("turretScript", &EnemyLives::turretScript)
        .field("sniperScript", &EnemyLives::sniperScript)
        .field("alreadyDead", &EnemyLives::alreadyDead);
    t.method("DamageEnemy", &EnemyLives::DamageEnemy);
}

}  // namespace game

using game::EnemyLives;
SCHILDWACHT_COMPONENT(EnemyLives);
