#pragma once
// A health pickup: the player's body walking into it heals by the difficulty's amount.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class HealthPickup : public engine::Component {
public:
    // Set on the pickup template.
    float pickupHealthRegeneration = 0;
    float simpleHealthRegeneration = 0;
    float normalHealthRegeneration = 0;
    float nightmareHealthRegeneration = 0;

    static void Reflect(engine::Type<HealthPickup>& t) {
        t.field("pickupHealthRegeneration", &HealthPickup::pickupHealthRegeneration)
            .field("simpleHealthRegeneration", &HealthPickup::simpleHealthRegeneration)
            .field("normalHealthRegeneration", &HealthPickup::normalHealthRegeneration)
            .field("nightmareHealthRegeneration", &HealthPickup::nightmareHealthRegeneration);
    }

private:
    void Update() override;
    void ReadDifficulty();
    void OnTriggerEnter(const engine::Collision& other) override;
};

}  // namespace game
