#pragma once
// The P key asks the development environment to pause; anywhere else it does nothing.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class Pausemacher : public engine::Component {
public:
    static void Reflect(engine::Type<Pausemacher>& t);

private:
    void Update() override;
};

}  // namespace game
