#pragma once
// A slow throb on its own object: the scale swings by `scaleAmplitude` about the authored one
// and the object's sprite alpha between `alphaMin` and its authored alpha, once per `period`
// scaled seconds (the pause holds it). Put it on a child without a collider (a glow), so no
// size the game relies on changes.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace engine {

class Pulse : public Component {
public:
    float period = 0.9f;
    float scaleAmplitude = 0.18f;
    float alphaMin = 0.25f;

    static void Reflect(Type<Pulse>& t);

private:
    void Start() override;
    void Update() override;

    Vec2 scale_{1, 1};
    float alpha_ = 1;
    double phase_ = 0;
};

}  // namespace engine
