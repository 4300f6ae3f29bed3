#pragma once
// A pale bar behind a health bar that shows the fall: the health bar jumps to each new value,
// this one holds for a moment and then slides down to it (a rise it follows at once). It reads
// the bar's horizontal scale and sets only its own object's scale.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class GhostBar : public engine::Component {
public:
    engine::Ref<engine::GameObject> bar;
    float holdSeconds = 0.35f;   // scaled seconds before the ghost starts to fall
    float fallPerSecond = 0.8f;  // fraction of the bar per second

    float length() const { return length_; }

    static void Reflect(engine::Type<GhostBar>& t);

private:
    void Start() override;
    void Update() override;

    float length_ = 1;
    float hold_ = 0;
};

}  // namespace game
