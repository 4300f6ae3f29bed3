#pragma once
// The level's exit: a trigger area that records the progress and leaves for the next level,
// or, after the last level, for the main menu. It does not look at what enters it.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "game/flow/Levelloader.h"

namespace game {

class LoadNxtLV : public engine::Component {
public:
    engine::Ref<Levelloader> levelloader;

    static void Reflect(engine::Type<LoadNxtLV>& t);

private:
    void OnTriggerEnter(const engine::Collision& other) override;
};

}  // namespace game
