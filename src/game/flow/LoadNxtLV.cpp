#include "game/flow/LoadNxtLV.h"

#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/shared/Difficulty.h"
#include "game/shared/Layers.h"

namespace game {

void LoadNxtLV::OnTriggerEnter(const engine::Collision&) {
    const int n = world().activeSceneIndex();
    const int N = world().sceneCount();
    // A scene opened by path (the practice arena, a level being authored) is no step of the
    // progression: it leads back to the menu and leaves the stored level where it was.
    if (n < 0) {
        levelloader->StartSceneTransition(scenes::MainMenu);
        return;
    }
    if (n == N - 1) {
        engine::PlayerPrefs::SetInt(kCompletedGameKey, 1);
        engine::PlayerPrefs::SetInt(kCurrentLevelKey, scenes::FirstLevel);
        levelloader->StartSceneTransition(scenes::MainMenu);
        return;
    }
    engine::PlayerPrefs::SetInt(kCurrentLevelKey, n + 1);
    levelloader->StartSceneTransition(n + 1);
}

void LoadNxtLV::Reflect(engine::Type<LoadNxtLV>& t) { t.field("levelloader", &LoadNxtLV::levelloader); }

}  // namespace game

using game::LoadNxtLV;
SCHILDWACHT_COMPONENT(LoadNxtLV);
