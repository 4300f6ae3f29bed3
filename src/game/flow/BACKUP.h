#pragma once
// A marker component: it can sit on any object and does nothing.
#include "engine/Component.h"

namespace engine {
template <class T>
class Type;
}

namespace game {

class BACKUP : public engine::Component {
public:
    static void Reflect(engine::Type<BACKUP>& t);
};

}  // namespace game
