#include "game/player/ShieldUnlocker.h"

#include "engine/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "game/level/HintZone.h"
#include "game/player/Player_Movement.h"
#include "game/shared/Layers.h"

namespace game {

void ShieldUnlocker::TakeControl(engine::GameObject& character) {
    auto* movement = character.GetComponent<Player_Movement>();
    if (!movement) throw std::runtime_error("'" + character.Path() + "' has no Player_Movement");
    movement->movement = {};
    movement->HasPlayerControl = false;
    movement->rb->SetVelocity({});
}

// The zone would show its hint again once control comes back on the spot (the pull hides it
// only while control is away).
void ShieldUnlocker::EndHint() {
    engine::GameObject* zone = hintZone.get();
    if (!zone) return;
    if (const auto* hints = zone->GetComponent<HintZone>())
        if (engine::GameObject* shown = hints->hint.get()) shown->SetActive(false);
    zone->SetActive(false);
}

void ShieldUnlocker::OnTriggerEnter(const engine::Collision& other) {
    // The shield (layer 3) arrives first and is not the character.
    if (hasAlreadyLerped || other.layer != layers::Player) return;
    TakeControl(*other.gameObject);
    isLerping = true;
}

void ShieldUnlocker::Update() {
    if (isLerping && player) {
        // With LerpTime 1 and a frame of 0.02 s, f is 0.02, which is 2 % of the remaining gap. The
        // clamp makes a very long frame land on the spot instead of past it.
        const float f = engine::Clamp01(engine::Time::deltaTime * LerpTime);
        engine::Transform& character = player->transform();
        const engine::Vec2 p = character.position(), u = unlockPos->position();
        // Straight onto the transform, not through the velocity, so nothing else moves it.
        character.SetPosition({p.x + (u.x - p.x) * f, p.y + (u.y - p.y) * f});
        character.SetDepth(0);
        // Repeated during the pull, so control that other code hands back meanwhile lasts only
        // until the next Update.
        TakeControl(*player);
        engine::log::Info("lerping");
    }
    if (!hasAlreadyLerped && player &&
        engine::Vec2::Distance(player->transform().position(), unlockPos->position()) < 0.2f) {
        StartRoutine(FinishedLerping());
        engine::log::Info("WUT");
    }
}

engine::Routine ShieldUnlocker::FinishedLerping() {
    hasAlreadyLerped = true;
    EndHint();
    co_await engine::Wait(WaitBeforeShieldUnlock);
    bulletManager->ActivateShieldInFirstLevel();
    co_await engine::Wait(WaitAfterShieldUnlock);
    if (!player) co_return;
    auto* movement = player->GetComponent<Player_Movement>();
    if (!movement) throw std::runtime_error("'" + player->Path() + "' has no Player_Movement");
    movement->SetPlayerControl(true);
    isLerping = false;
    hasAlreadyLerped = true;
    combatRaumManager->AllEnemiesDead();
    player.Reset();
}

void ShieldUnlocker::Reflect(engine::Type<ShieldUnlocker>& t) {
    t.field("LerpTime", &ShieldUnlocker::LerpTime)
        .field("unlockPos", &ShieldUnlocker::unlockPos)
        .field("player", &ShieldUnlocker::player)
        .field("bulletManager", &ShieldUnlocker::bulletManager)
        .field("combatRaumManager", &ShieldUnlocker::combatRaumManager)
        .field("WaitBeforeShieldUnlock", &ShieldUnlocker::WaitBeforeShieldUnlock)
        .field("WaitAfterShieldUnlock", &ShieldUnlocker::WaitAfterShieldUnlock)
        .field("hintZone", &ShieldUnlocker::hintZone);
}

}  // namespace game

using game::ShieldUnlocker;
SCHILDWACHT_COMPONENT(ShieldUnlocker);
