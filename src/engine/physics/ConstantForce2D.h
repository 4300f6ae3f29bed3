#pragma once
// Pushes its object's body with a constant force every physics step.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace engine {

class ConstantForce2D : public Component {
public:
    Vec2 force{};

    static void Reflect(Type<ConstantForce2D>& t) { t.field("force", &ConstantForce2D::force); }

private:
    void FixedUpdate() override;
};

}  // namespace engine
