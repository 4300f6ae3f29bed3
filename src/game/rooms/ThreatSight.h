#pragma once
// Tells the follow camera what the player must see coming: every turret, sniper (with the
// points of its patrol), bug nest and the boss of the level, where they were placed and where
// they are now. It sits beside the camera's ClearSight, which keeps these out from under the
// controls and the HUD. A threat that is gone counts no more.
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"
#include "engine/render/ClearSight.h"

namespace game {

class ThreatSight : public engine::Component {
public:
    float radius = 0.9f;      // how much of the field a threat shows, in world units
    float bossRadius = 1.9f;

    // Fills the ClearSight beside it from the threats as they stand now.
    void Refresh();

    static void Reflect(engine::Type<ThreatSight>& t);

private:
    void Start() override;
    void Update() override { Refresh(); }

    struct Threat {
        engine::Ref<engine::GameObject> object;
        std::vector<engine::Vec2> fixed;  // where it was placed and where its patrol leads
        float radius = 0.9f;
    };
    std::vector<Threat> threats_;
};

}  // namespace game
