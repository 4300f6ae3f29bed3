#pragma once
// Writes a fixed error line to the log every frame; any object carrying it fills the error log
// at the frame rate.
#include "engine/Component.h"

namespace engine {
template <class T>
class Type;
}

namespace game {

class veryImportant : public engine::Component {
public:
    static constexpr const char* kLine = "ERROR 420: stupid located.";
    static void Reflect(engine::Type<veryImportant>& t);

private:
    void Update() override;
};

}  // namespace game
