#pragma once
// The settings controls of the main menu's settings panel and of the pause panel: the
// difficulty (stored) and the music and effects volumes (kept by the mixers, never stored).
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/audio/AudioMixer.h"
#include "engine/ui/Text.h"

namespace game {

class SettingsManager : public engine::Component {
public:
    engine::AudioMixer* musicMixer = nullptr;  // exposes "volume_"
    engine::AudioMixer* sfxSlider = nullptr;   // the effects mixer, despite the name; exposes "soundsvolume"
    engine::Ref<engine::ui::Text> difficultyText;
    int difficltySetting = 0;  // what the panel steps from; set in the scene, never loaded

    void ChangeDifficultySettingsUp();
    void ChangeDifficultySettingsDown();
    void ActuallyChangeDifficulty();
    void SetDifficultyOnPause();
    void SetMusicVolume(float volume);
    void SetSFXVolume(float volume);

    static void Reflect(engine::Type<SettingsManager>& t);
};

}  // namespace game
