#pragma once
// An open chain of line segments through points (local units, around offset), solid from both
// sides: a thin wall.
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class EdgeCollider : public Collider {
public:
    std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};

    static void Reflect(Type<EdgeCollider>& t);

protected:
    void BuildShapes(ShapeBuilder& b) const override;
    bool ShapeChanged() const override { return points != builtPoints_; }
    void RememberShape() override { builtPoints_ = points; }

private:
    std::vector<Vec2> builtPoints_;
};

}  // namespace engine
