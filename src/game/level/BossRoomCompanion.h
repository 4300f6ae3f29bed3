#pragma once
// For a boss level whose boss room comes after another room. It sits in the boss room's enemy
// group and wakes with it, in the middle of the entry sequence:
// - it makes the fight a boss fight then, so the boss bar is not shown at the end of the
//   earlier room's entry (the room manager shows it after every entry while isBossFight);
// - it counts itself once into the room's enemies. The boss never counts itself, yet its death
//   lowers the count; without this, the bugs of the boss's stream could clear the room while
//   the boss lives, and a stray death would drive the count below zero.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class BossRoomCompanion : public engine::Component {
public:
    static void Reflect(engine::Type<BossRoomCompanion>&) {}

private:
    void Awake() override;
};

}  // namespace game
