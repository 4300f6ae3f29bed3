#pragma once
// The level clock: seconds of game time since the level started, and the level's best time.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class Timer_ : public engine::Component {
public:
    float time = 0;
    float saveTime = 0;

    // Ends the timing; stores the time under "Highscore" + level when it beats the best.
    void SaveTime();

    static void Reflect(engine::Type<Timer_>& t);

private:
    void Start() override;
    void Update() override;
};

}  // namespace game
