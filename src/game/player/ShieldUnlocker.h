#pragma once
// The first level's shield unlock: walking into the area takes the character out of the
// player's hands, draws it onto the unlock spot, switches the shield on for good, gives control
// back and opens the way on through the room manager's cleared sequence. Once per level load.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Reflection.h"
#include "engine/Routine.h"
#include "game/player/BulletManager.h"
#include "game/rooms/CombatRaumManager.h"

namespace game {

class ShieldUnlocker : public engine::Component {
public:
    float LerpTime = 1;  // approach rate per second of the pull
    engine::Ref<engine::Transform> unlockPos;
    engine::Ref<engine::GameObject> player;  // cleared when the sequence ends
    engine::Ref<BulletManager> bulletManager;
    engine::Ref<CombatRaumManager> combatRaumManager;
    float WaitBeforeShieldUnlock = 1;
    float WaitAfterShieldUnlock = 1;
    // Beyond the original game: the level's hint zone that asks for the unlock ("Step onto the
    // light ..."); it and its hint go for good when the unlock begins. Optional.
    engine::Ref<engine::GameObject> hintZone;

    engine::Routine FinishedLerping();

    static void Reflect(engine::Type<ShieldUnlocker>& t);

private:
    void Update() override;
    void OnTriggerEnter(const engine::Collision& other) override;
    static void TakeControl(engine::GameObject& character);
    void EndHint();

    bool isLerping = false;
    bool hasAlreadyLerped = false;
};

}  // namespace game
