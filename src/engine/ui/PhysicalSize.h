#pragma once
// Gives a control a size in millimetres on the player's screen: its larger side spans
// `millimetres` and its position from its anchor scales with it, so a corner cluster keeps its
// shape. Where the screen's density is unknown (engine::platform::OutputPixelsPerInch) the
// control keeps the size and position it was authored with. For elements anchored at a point
// (anchorMin equal to anchorMax), as touch controls are. The factor is applied on top of what
// the element holds, so a mirrored layout (the left-handed one) keeps its side.
#include <optional>

#include "engine/Component.h"
#include "engine/Reflection.h"

namespace engine::ui {

class PhysicalSize : public Component {
public:
    float millimetres = 0;

    // The factor on the authored size and position for a density and canvas scale; 1 when the
    // density is unknown or the inputs make no sense.
    static float Factor(float millimetres, float authoredSize, std::optional<float> pixelsPerInch, float canvasScale);

    static void Reflect(Type<PhysicalSize>& t) { t.field("millimetres", &PhysicalSize::millimetres); }

private:
    void Start() override;
    void Update() override;
    void Apply();

    float authored_ = 0;  // the larger side as authored
    float applied_ = 1;   // the factor the element carries now
};

}  // namespace engine::ui
