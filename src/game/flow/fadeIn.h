#pragma once
// A marker component with no behaviour; the scene fades are the level loader's.
#include "engine/Component.h"

namespace engine {
template <class T>
class Type;
}

namespace game {

class fadeIn : public engine::Component {
public:
    static void Reflect(engine::Type<fadeIn>& t);
};

}  // namespace game
