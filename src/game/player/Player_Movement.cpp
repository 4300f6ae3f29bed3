/*
 * Turns the joystick into velocity, facing and dashes of the player's rigid body. Update samples
 * the stick into movement, and FixedUpdate steers the body towards it at the physics rate. Dash
 * adds a force and clears the dash flag, which the Dashcooldown routine sets again. Both updates
 * do nothing while HasPlayerControl is false.
 */
#include "game/player/Player_Movement.h"

#include <algorithm>
#include <cmath>

#include "engine/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/TrailRenderer.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Layers.h"

namespace game {

using engine::Vec2;

// The character faces left until the stick first gives a new direction.
void Player_Movement::Awake() { oldLookDirection = {-1, 0}; }

void Player_Movement::Start() {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    movement = {};
    HasPlayerControl = true;
    rb->SetVelocity({});
}

bool Player_Movement::InMainMenu() const { return world().activeSceneIndex() == scenes::MainMenu; }

void Player_Movement::Update() {
    if (!HasPlayerControl) return;
    // In the main menu the stick is not read, so movement keeps the value it already has.
    if (!InMainMenu()) movement = {joyStick->Horizontal(), joyStick->Vertical()};
    CheckIfTrail();
}

void Player_Movement::CheckIfTrail() {
    // Tests the speed, not the dash flag. TrailSpeed must therefore stay above the walking speed,
    // or bullets would pass through a walking player.
    const bool fast = rb->velocity().Length() >= TrailSpeed;
    if (auto* trail = GetComponent<engine::TrailRenderer>()) trail->emitting = fast;
    // While dashing, enemy bullets pass through the character and its shield.
    engine::Physics2D::IgnoreLayerCollision(layers::Player, layers::EnemyBullet, fast);
    engine::Physics2D::IgnoreLayerCollision(layers::Shield, layers::EnemyBullet, fast);
}

void Player_Movement::FixedUpdate() {
    if (!HasPlayerControl) return;
    // Normalizing drops the stick's tilt: {0.3, 0.4} becomes {0.6, 0.8}, so a slight push already
    // aims for full speed.
    const Vec2 target = movement.Normalized() * MovementSpeed;
    // Null_Vector is SmoothDamp's running state and must survive between steps. The lower bound
    // keeps the smoothing time from reaching zero.
    rb->SetVelocity(engine::SmoothDamp(rb->velocity(), target, Null_Vector, std::max(0.0001f, MovementSmoothing),
                                       engine::Time::fixedDeltaTime));
    lookDir = Calculate_LookDir();
    // Converts radians to degrees, with rotation 0 facing up: a lookDir of {0, 1} gives 90 - 90 =
    // 0, and {1, 0} gives -90.
    rb->SetRotation(std::atan2(lookDir.y, lookDir.x) * 57.29578f - 90.0f);
}

Vec2 Player_Movement::Calculate_LookDir() {
    if (!InMainMenu()) {
        const float x = joyStick->Horizontal(), y = joyStick->Vertical();
        // A stick exactly on an axis (a snapped one) keeps the old facing.
        if (x != 0 && y != 0) oldLookDirection = Vec2{x, y}.Normalized();
    }
    return oldLookDirection;
}

void Player_Movement::Dash() {
    if (!dash) return;
    PlaySound("PlayerDash");
    lookDir = Calculate_LookDir();
    // With no movement to follow, the dash goes where the character faces; otherwise it follows
    // movement, at full strength for any tilt.
    if (movement.SqrLength() < 1e-10f) Dashforce = lookDir * DashAmmount;
    else Dashforce = movement.Normalized() * DashAmmount;
    rb->AddForce(Dashforce, engine::ForceMode::Force);
    // Cleared before the routine starts, so calls during the cooldown return at the top.
    dash = false;
    StartRoutine(Dashcooldown());
}

engine::Routine Player_Movement::Dashcooldown() {
    co_await engine::Wait(DashCooldown);
    dash = true;
    spriteRenderer->color = engine::Color::White();
}

// Clears input and velocity both when taking and when giving back control, so no earlier motion
// carries over. A running dash cooldown continues.
void Player_Movement::SetPlayerControl(bool HasControl) {
    movement = {};
    HasPlayerControl = HasControl;
    rb->SetVelocity({});
}

void Player_Movement::Reflect(engine::Type<Player_Movement>& t) {
    // Scene values for HasPlayerControl, movement and oldLookDirection do not last, because Awake
    // and Start overwrite them.
    t.field("rb", &Player_Movement::rb)
        .field("HasPlayerControl", &Player_Movement::HasPlayerControl)
        .field("MovementSpeed", &Player_Movement::MovementSpeed)
        .field("MovementSmoothing", &Player_Movement::MovementSmoothing)
        .field("DashAmmount", &Player_Movement::DashAmmount)
        .field("DashCooldown", &Player_Movement::DashCooldown)
        .field("TrailSpeed", &Player_Movement::TrailSpeed)
        .field("dash", &Player_Movement::dash)
        .field("Dashforce", &Player_Movement::Dashforce)
        .field("movement", &Player_Movement::movement)
        .field("Null_Vector", &Player_Movement::Null_Vector)
        .field("lookDir", &Player_Movement::lookDir)
        .field("joyStick", &Player_Movement::joyStick)
        .field("oldLookDirection", &Player_Movement::oldLookDirection);
    t.method("DashButtonClicked", &Player_Movement::DashButtonClicked)
        .method("SetPlayerControl", &Player_Movement::SetPlayerControl);
}

}  // namespace game

using game::Player_Movement;
SCHILDWACHT_COMPONENT(Player_Movement);
