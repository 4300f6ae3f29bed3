#pragma once
// A level's teaching hint: while the player stands inside the zone (a rectangle of `size`
// around the object) with control of the character, its hint object is shown; otherwise hidden. No physics: a plain test of
// the player's position each frame, so a hint never touches contacts or triggers of the Parts.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Reflection.h"

namespace game {

class HintZone : public engine::Component {
public:
    engine::Ref<engine::Transform> player;
    engine::Vec2 size{4, 4};
    engine::Ref<engine::GameObject> hint;  // a UI object, shown while the player is inside
    // Shown first, where the hint would go (the level's title): the hint waits until it is gone.
    engine::Ref<engine::GameObject> after;

    bool Contains(engine::Vec2 p) const;

    static void Reflect(engine::Type<HintZone>& t);

private:
    void Start() override;
    void Update() override;
};

}  // namespace game
