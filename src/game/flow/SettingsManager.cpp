/*
 * Steps the difficulty through a closed ring, stores it and shows its label, and passes volumes on
 * to the mixers. Both step methods change difficltySetting first and then call
 * ActuallyChangeDifficulty, which does the storing and the labelling. The pause menu uses only the
 * label part, through SetDifficultyOnPause.
 */
#include "game/flow/SettingsManager.h"

#include "engine/World.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/flow/LiveServices.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Difficulty.h"
#include "game/shared/Layers.h"

namespace game {

void SettingsManager::ChangeDifficultySettingsUp() {
    PlaySound("ButtonPress");
    // The wrap is tested before the step, so Nightmare goes to Simple and is never exceeded from
    // there.
    if (difficltySetting == Nightmare) difficltySetting = Simple;
    else ++difficltySetting;
    ActuallyChangeDifficulty();
}

void SettingsManager::ChangeDifficultySettingsDown() {
    PlaySound("ButtonPress");
    --difficltySetting;
    // Here the step comes first: reaching 0 means the lowest setting was passed, and the ring
    // continues at Nightmare.
    if (difficltySetting == 0) difficltySetting = Nightmare;
    ActuallyChangeDifficulty();
}

void SettingsManager::ActuallyChangeDifficulty() {
    // A setting without a label changes neither the text nor the stored value, so the two stay in
    // step. The boss level check below runs either way.
    if (const char* label = DifficultyLabel(difficltySetting)) {
        difficultyText->text = label;
        engine::PlayerPrefs::SetInt(kDifficultyKey, difficltySetting);
    }
    // Any change in the boss level, even back to nightmare, loses the boss achievement.
    if (world().activeSceneIndex() == scenes::BossLevel) InvalidateBossAchievement();
}

// Reads the stored difficulty, not difficltySetting, and writes only the text. PauseMenu calls it
// before showing its panel.
void SettingsManager::SetDifficultyOnPause() {
    if (const char* label = DifficultyLabel(engine::PlayerPrefs::GetInt(kDifficultyKey))) difficultyText->text = label;
}

// Unchecked and unclamped: a mixer without the parameter simply keeps its volume.
void SettingsManager::SetMusicVolume(float volume) {
    if (musicMixer) musicMixer->SetFloat("volume_", volume);
}

void SettingsManager::SetSFXVolume(float volume) {
    // sfxSlider is used just as musicMixer is: a named parameter is set on it, and an unassigned
    // one is skipped.
    if (sfxSlider) sfxSlider->SetFloat("soundsvolume", volume);
}

void SettingsManager::Reflect(engine::Type<SettingsManager>& t) {
    t.field("musicMixer", &SettingsManager::musicMixer)
        .field("sfxSlider", &SettingsManager::sfxSlider)
        .field("difficultyText", &SettingsManager::difficultyText)
        .field("difficltySetting", &SettingsManager::difficltySetting);
    t.method("ChangeDifficultySettingsUp", &SettingsManager::ChangeDifficultySettingsUp)
        .method("ChangeDifficultySettingsDown", &SettingsManager::ChangeDifficultySettingsDown)
        .method("ActuallyChangeDifficulty", &SettingsManager::ActuallyChangeDifficulty)
        .method("SetDifficultyOnPause", &SettingsManager::SetDifficultyOnPause)
        .method("SetMusicVolume", &SettingsManager::SetMusicVolume)
        .method("SetSFXVolume", &SettingsManager::SetSFXVolume);
}

}  // namespace game

using game::SettingsManager;
SCHILDWACHT_COMPONENT(SettingsManager);
