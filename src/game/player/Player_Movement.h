#pragma once
// Turns the on-screen joystick into motion of the player's body, keeps the character facing
// its look direction, and performs the dash.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Joystick.h"

namespace game {

class Player_Movement : public engine::Component {
public:
    engine::Ref<engine::Rigidbody2D> rb;
    bool HasPlayerControl = true;
    float MovementSpeed = 6;
    float MovementSmoothing = 0.05f;
    float DashAmmount = 2000;
    float DashCooldown = 1;
    float TrailSpeed = 10;
    engine::Vec2 lookDir{-1, 0};
    engine::Ref<engine::ui::Joystick> joyStick;
    // The joystick input of the last frame; the room manager and the shield unlock write it.
    engine::Vec2 movement{};

    void DashButtonClicked() { Dash(); }
    void SetPlayerControl(bool HasControl);

    static void Reflect(engine::Type<Player_Movement>& t);

private:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    void CheckIfTrail();
    engine::Vec2 Calculate_LookDir();
    void Dash();
    engine::Routine Dashcooldown();
    bool InMainMenu() const;

    bool dash = true;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::Vec2 Dashforce{};
    engine::Vec2 Null_Vector{};
    engine::Vec2 oldLookDirection{-1, 0};
};

}  // namespace game
