#include "game/rooms/DoorOpening.h"

#include "engine/Time.h"

namespace game {

void DoorOpening::Awake() {
    // Both ends are fixed when the door is made; moving HidePos later does not move them.
    startPos = transform().position();
    openPos = HidePos->position();
}

void DoorOpening::Update() {
    // Runs whatever the state, so a door knocked off its rest position drifts back, and a
    // change of state reverses it at once from wherever it is.
    const engine::Vec2 target = doorState ? openPos : startPos;
    newPosition = target;
    const float f = engine::Clamp01(engine::Time::deltaTime * OpenTime);
    const engine::Vec2 p = transform().position();
    transform().SetPosition({p.x + (target.x - p.x) * f, p.y + (target.y - p.y) * f});
    transform().SetDepth(0);
}

void DoorOpening::Reflect(engine::Type<DoorOpening>& t) {
    t.field("startPos", &DoorOpening::startPos)
        .field("openPos", &DoorOpening::openPos)
        .field("newPosition", &DoorOpening::newPosition)
        .field("HidePos", &DoorOpening::HidePos)
        .field("OpenTime", &DoorOpening::OpenTime)
        .field("doorState", &DoorOpening::doorState);
    t.method("ChangeDoorState", &DoorOpening::ChangeDoorState);
}

}  // namespace game

using game::DoorOpening;
SCHILDWACHT_COMPONENT(DoorOpening);
