#pragma once
// A convex polygon collider of up to 8 corners (Box2D's limit), in local units around offset.
// Points that do not form a convex outline are replaced by their convex hull.
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class PolygonCollider : public Collider {
public:
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

    static void Reflect(Type<PolygonCollider>& t);

protected:
    void BuildShapes(ShapeBuilder& b) const override;
    bool ShapeChanged() const override { return points != builtPoints_; }
    void RememberShape() override { builtPoints_ = points; }

private:
    std::vector<Vec2> builtPoints_;
};

}  // namespace engine
