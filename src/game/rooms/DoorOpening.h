#pragma once
// A sliding door. It glides between where it was placed (closed) and its hiding place (open),
// covering each frame a fixed fraction of the way that is left, so it starts fast and settles
// softly. One boolean says which way it goes.
//
// Its look follows that boolean: the shape its sprite was given is the closed look, and the
// shape of that name with "_open" after it (sprites/door_open.json for "door"), when there is
// one, the open look.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/render/SpriteShape.h"

namespace engine {
class SpriteRenderer;
}

namespace game {

class DoorOpening : public engine::Component {
public:
    engine::Ref<engine::Transform> HidePos;  // where the open door hides
    float OpenTime = 3;                      // approach rate per second

    void ChangeDoorState(bool newState) { doorState = newState; }
    bool DoorState() const { return doorState; }

    static void Reflect(engine::Type<DoorOpening>& t);

private:
    void Awake() override;
    void Update() override;
    void ShowState();

    engine::Vec2 startPos{};
    engine::Vec2 openPos{};
    engine::Vec2 newPosition{};
    bool doorState = false;
    engine::SpriteRenderer* sprite_ = nullptr;
    engine::ShapeRef closedLook_, openLook_;
};

}  // namespace game
