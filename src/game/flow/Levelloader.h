#pragma once
// The fade overlay of every scene: fades in when a scene starts, and moves the player to
// another scene behind a fade-out whose animation ends by calling LoadLevel.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/Ref.h"
#include "engine/render/Animator.h"

namespace game {

class Levelloader : public engine::Component {
public:
    engine::Ref<engine::Animator> animator;  // taken from the own object at creation
    int LevelToBeLoaded = 0;

    // Leaving a level (or Play): stores the time and the progress, then fades out.
    void StartSceneTransition(int LV);
    // Menu and panel buttons: fades out and touches no progress.
    void StartSceneTransitionButton(int LV);
    // Continues at the stored "CurrentLevel".
    void Play();
    // Called by the end of the "FadeOut" animation.
    void LoadLevel();
    void LoadNextLevel();

    static void Reflect(engine::Type<Levelloader>& t);

private:
    void Awake() override;
    void Start() override;
};

}  // namespace game
