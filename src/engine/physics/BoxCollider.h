#pragma once
// A box collider: size in the object's local units, centred on offset.
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};

    static void Reflect(Type<BoxCollider>& t);

protected:
    void BuildShapes(ShapeBuilder& b) const override;
    bool ShapeChanged() const override { return size != builtSize_; }
    void RememberShape() override { builtSize_ = size; }

private:
    Vec2 builtSize_{};
};

}  // namespace engine
