#pragma once
// The card that shows over the fade when a level is left through its exit: the level's time,
// the best time and "New best!" when this run set it. It sits on the fade overlay; the overlay
// shows it once the time has been saved, so what is stored, and in which order, stays as it was.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Reflection.h"

namespace engine::ui {
class Text;
}

namespace game {

class LevelCompleteCard : public engine::Component {
public:
    engine::Ref<engine::GameObject> card;  // hidden until the exit
    engine::Ref<engine::ui::Text> timeText;
    engine::Ref<engine::ui::Text> bestText;
    engine::Ref<engine::GameObject> newBest;  // shown only for a new best time

    // The level was finished in `seconds`; its best time, `bestBefore` until now (0: none), has
    // just been saved.
    void Show(float seconds, float bestBefore);

    static void Reflect(engine::Type<LevelCompleteCard>& t);

private:
    void Start() override;

    bool shown_ = false;
};

}  // namespace game
