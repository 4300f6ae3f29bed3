#include "game/rooms/ThreatSight.h"

#include "engine/World.h"
#include "game/boss/BossLives.h"
#include "game/enemies/Bombspawner.h"
#include "game/enemies/SniperEnemy.h"
#include "game/enemies/Static_Turret_Enemy.h"

namespace game {

void ThreatSight::Start() {
    threats_.clear();
    // Dormant enemies are inactive until their room wakes them, so the whole tree is walked.
    std::vector<engine::GameObject*> todo = world().Roots();
    while (!todo.empty()) {
        engine::GameObject* o = todo.back();
        todo.pop_back();
        for (engine::GameObject* c : o->children()) todo.push_back(c);
        const bool boss = o->GetComponent<BossLives>() != nullptr;
        auto* sniper = o->GetComponent<SniperEnemy>();
        if (!boss && !sniper && !o->GetComponent<Static_Turret_Enemy>() && !o->GetComponent<Bombspawner>()) continue;
        Threat t;
        t.object = o;
        t.radius = boss ? bossRadius : radius;
        t.fixed.push_back(o->transform().position());
        if (sniper)
            for (const auto& wp : sniper->wayPoints)
                if (const engine::Transform* p = wp.get()) t.fixed.push_back(p->position());
        threats_.push_back(std::move(t));
    }
    Refresh();
}

void ThreatSight::Refresh() {
    auto* clear = GetComponent<engine::ClearSight>();
    if (!clear) return;
    clear->points.clear();
    for (const Threat& t : threats_) {
        const engine::GameObject* o = t.object.get();
        if (!o) continue;
        for (engine::Vec2 p : t.fixed) clear->points.push_back({p, t.radius});
        if (o->activeInHierarchy()) clear->points.push_back({o->transform().position(), t.radius});
    }
}

void ThreatSight::Reflect(engine::Type<ThreatSight>& t) {
    t.field("radius", &ThreatSight::radius).field("bossRadius", &ThreatSight::bossRadius).method("Refresh", &ThreatSight::Refresh);
}

SCHILDWACHT_COMPONENT(ThreatSight);

}  // namespace game
