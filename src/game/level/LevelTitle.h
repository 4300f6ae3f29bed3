#pragma once
// The level's name, shown as the level fades in: the texts on this object and below it stay
// for showTime seconds of game time, fade out over fadeTime, and then the object switches off.
#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"

namespace engine::ui {
class Text;
}

namespace game {

class LevelTitle : public engine::Component {
public:
    float showTime = 2.5f;
    float fadeTime = 1.0f;

    static void Reflect(engine::Type<LevelTitle>& t);

private:
    void Start() override;
    void Update() override;

    float elapsed_ = 0;
    std::vector<std::pair<engine::ui::Text*, float>> texts_;  // each text and its own alpha
};

}  // namespace game
