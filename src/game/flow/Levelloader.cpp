#include "game/flow/Levelloader.h"

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/flow/LiveServices.h"
#include "game/flow/Timer_.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Difficulty.h"
#include "game/shared/Layers.h"

namespace game {

void Levelloader::Awake() { animator = GetComponent<engine::Animator>(); }

void Levelloader::Start() { animator->Play("FadeIn"); }

void Levelloader::StartSceneTransition(int LV) {
    const int current = world().activeSceneIndex();
    if (current == scenes::MainMenu) PlaySound("ButtonPress");
    engine::Time::timeScale = 1;
    LevelToBeLoaded = LV;
    animator->Play("FadeOut");
    // Only a level has a clock; the menu's Play saves nothing.
    Timer_* timer = engine::FindFirst<Timer_>();
    if (!timer) return;
    timer->SaveTime();
    if (current >= 0) engine::PlayerPrefs::SetInt(LevelKey(kIsDonePrefix, current), 1);
    ReportFinishedLevels();
}

void Levelloader::StartSceneTransitionButton(int LV) {
    PlaySound("ButtonPress");
    engine::Time::timeScale = 1;
    LevelToBeLoaded = LV;
    animator->Play("FadeOut");
}

void Levelloader::Play() {
    int level = engine::PlayerPrefs::GetInt(kCurrentLevelKey);
    // A fresh install stores no level yet (0, the menu itself): the first Play starts level 1
    // instead of fading back into the menu. A value no level has (a damaged or older save) starts
    // level 1 too, reported; the next level exit stores a sound value.
    const int count = world().sceneCount();
    if (level < scenes::FirstLevel || (count > 0 && level >= count)) {
        if (level != 0)
            engine::log::Error("Stored " + std::string(kCurrentLevelKey) + " " + std::to_string(level) +
                               " is not a level of the build list (" + std::to_string(count) +
                               " scenes): Play starts level " + std::to_string(scenes::FirstLevel));
        level = scenes::FirstLevel;
    }
    LevelToBeLoaded = level;
    StartSceneTransition(LevelToBeLoaded);
}

void Levelloader::LoadLevel() {
    engine::World& w = world();
    w.LoadScene(LevelToBeLoaded);
    // The loader reports an index outside the build; fade back in so the scene stays usable
    // instead of holding a black screen.
    if (LevelToBeLoaded < 0 || LevelToBeLoaded >= w.sceneCount()) animator->Play("FadeIn");
}

void Levelloader::LoadNextLevel() { world().LoadScene(world().activeSceneIndex() + 1); }

void Levelloader::Reflect(engine::Type<Levelloader>& t) {
    t.field("animator", &Levelloader::animator).field("LevelToBeLoaded", &Levelloader::LevelToBeLoaded);
    t.method("StartSceneTransition", &Levelloader::StartSceneTransition)
        .method("StartSceneTransitionButton", &Levelloader::StartSceneTransitionButton)
        .method("Play", &Levelloader::Play)
        .method("LoadLevel", &Levelloader::LoadLevel)
        .method("LoadNextLevel", &Levelloader::LoadNextLevel);
}

}  // namespace game

using game::Levelloader;
SCHILDWACHT_COMPONENT(Levelloader);
