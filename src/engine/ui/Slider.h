#pragma once
// A horizontal slider, minimum on the left. Pressing it sets the value under the finger and
// dragging follows it; every change of value calls onValueChanged with the new value (its
// bindings without constant arguments receive it). Drawn as a track, a fill and a handle.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/UIEvent.h"

namespace engine::ui {

class Slider : public Component, public PointerTarget {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    bool interactable = true;
    UIEvent onValueChanged;
    Color backgroundColor{0.3f, 0.3f, 0.3f, 1};
    Color fillColor{0.85f, 0.85f, 0.85f, 1};
    Color handleColor = Color::White();

    // Clamped to the range (and rounded for whole numbers); a change calls onValueChanged.
    void SetValue(float v);
    // Where the value sits in the range, 0..1.
    float normalizedValue() const;

    bool AcceptsPointer() const override { return interactable; }
    void OnPointerDown(const Pointer& p, const Placement& at) override;
    void OnPointerMove(const Pointer& p, const Placement& at) override;
    void OnPointerUp(const Pointer& p, const Placement& at) override;

    static void Reflect(Type<Slider>& t);

private:
    void OnDisable() override { pointer_ = -1; }
    void Follow(const Pointer& p, const Placement& at);

    int pointer_ = -1;
};

}  // namespace engine::ui
