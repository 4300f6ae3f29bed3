#pragma once
// A circle collider around offset. The object's scale widens it by the larger of |x| and |y|.
#include "engine/physics/Collider.h"

namespace engine {

class CircleCollider : public Collider {
public:
    float radius = 0.5f;

    static void Reflect(Type<CircleCollider>& t);

protected:
    void BuildShapes(ShapeBuilder& b) const override;
    bool ShapeChanged() const override { return radius != builtRadius_; }
    void RememberShape() override { builtRadius_ = radius; }

private:
    float builtRadius_ = 0;
};

}  // namespace engine
