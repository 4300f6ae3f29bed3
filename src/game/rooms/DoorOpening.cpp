#include "game/rooms/DoorOpening.h"

#include <filesystem>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/render/SpriteRenderer.h"

namespace game {

void DoorOpening::Awake() {
    // Both ends are fixed when the door is made; moving HidePos later does not move them.
    startPos = transform().position();
    openPos = HidePos->position();
    sprite_ = GetComponent<engine::SpriteRenderer>();
    if (!sprite_ || sprite_->shape.empty()) return;
    closedLook_ = sprite_->shape;
    const std::string open = closedLook_.name + "_open";
    const std::string path = world().assetRoot() + "/sprites/" + open + ".json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    try {
        openLook_ = {open, engine::LoadSpriteShape(path)};
    } catch (const engine::ShapeError& e) {
        engine::log::Error("Door '" + gameObject().Path() + "': " + e.what());
    }
}

void DoorOpening::ShowState() {
    if (!sprite_ || !openLook_.shape) return;
    const engine::ShapeRef& look = doorState ? openLook_ : closedLook_;
    if (sprite_->shape.shape != look.shape) sprite_->shape = look;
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
    ShowState();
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
