#include "game/flow/Timer_.h"

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/flow/LiveServices.h"
#include "game/shared/Difficulty.h"

namespace game {

void Timer_::Start() {
    time = 0;
    saveTime = 0;
}

// Scaled time: the pause menu stops the clock, the death screen does not.
void Timer_::Update() { time += engine::Time::deltaTime; }

void Timer_::SaveTime() {
    saveTime = time;
    const int level = world().activeSceneIndex();
    if (level < 0) return;  // a scene opened by path is no level of the build: it keeps no best time
    const std::string key = LevelKey(kHighscorePrefix, level);
    const float best = engine::PlayerPrefs::GetFloat(key);
    // 0.0 is "no time yet".
    if (best != 0.0f && !(saveTime < best)) return;
    engine::PlayerPrefs::SetFloat(key, saveTime);
    PostAllBestTimes();
}

void Timer_::Reflect(engine::Type<Timer_>& t) {
    t.field("time", &Timer_::time).field("saveTime", &Timer_::saveTime);
    t.method("SaveTime", &Timer_::SaveTime);
}

}  // namespace game

using game::Timer_;
SCHILDWACHT_COMPONENT(Timer_);
