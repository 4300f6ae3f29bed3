#pragma once
// The main menu in motion: the camera drifts slowly over the field behind the menu, a few bugs
// potter about on it, and the menu's sliding elements (SlideIn, below this object, in order)
// come in one after another. With screen shake turned off (the player's reduced-motion switch)
// nothing moves: the camera holds its place, the bugs sit still and every element is in place
// from the first frame. It runs on real time and touches nothing a level, a trace or a replay
// sees.
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"

namespace engine::ui {
class SlideIn;
}

namespace game {

class MenuMotion : public engine::Component {
public:
    engine::Ref<engine::Transform> camera;  // drifts round where it starts
    engine::Vec2 drift{3, 1.5f};             // world units each way
    float driftPeriod = 40;                  // seconds for one round
    std::vector<engine::Ref<engine::Transform>> bugs;
    float bugRadius = 0.8f;  // world units
    float bugPeriod = 9;     // seconds for one round
    float slideTime = 0.55f;     // seconds each element takes to come in
    float slideStagger = 0.08f;  // seconds between one and the next

    // False while the reduced-motion switch holds everything still.
    static bool Moving();

    static void Reflect(engine::Type<MenuMotion>& t);

private:
    void OnEnable() override;
    void Update() override;
    void Place();
    std::vector<engine::ui::SlideIn*> Slides() const;

    float time_ = 0;
    engine::Vec2 cameraHome_{};
    std::vector<engine::Vec2> bugHomes_;
};

}  // namespace game
