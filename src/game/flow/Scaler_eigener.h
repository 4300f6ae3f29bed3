#pragma once
// Keeps the width of the UI element it sits on at the element's height times the main camera's
// aspect ratio, recomputed every frame. Only the width changes; without a camera it does nothing.
#include "engine/Component.h"

namespace engine {
template <class T>
class Type;
}

namespace game {

class Scaler_eigener : public engine::Component {
public:
    static void Reflect(engine::Type<Scaler_eigener>& t);

private:
    void Update() override { ScaleCanvas(); }
    void ScaleCanvas();
};

}  // namespace game
