#include "game/flow/Menue_Script.h"

#include "engine/platform/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/flow/SettingsManager.h"
#include "game/services/Audio_Manager.h"
#include "game/shared/Difficulty.h"

namespace game {

void Menue_Script::Start() {
    // LoadNxtLV sets this flag when the last level is left. Clearing it here keeps the credits
    // from opening again at the next menu start.
    if (engine::PlayerPrefs::GetInt(kCompletedGameKey) == 1) {
        CreditsPanel->SetActive(true);
        engine::PlayerPrefs::SetInt(kCompletedGameKey, 0);
    }
    // The key's presence counts, not its value. Once it exists the method ends here, so a
    // difficulty the player chose later is not overwritten with Normal.
    if (engine::PlayerPrefs::HasKey(kDifficultySetKey)) return;
    engine::log::Info("yum 1. mal");
    engine::PlayerPrefs::SetInt(kDifficultySetKey, 1);
    engine::PlayerPrefs::SetInt(kDifficultyKey, Normal);
}

// The sound comes before the change.
void Menue_Script::OpenLVSelect() {
    PlaySound("ButtonPress");
    LVPanel->SetActive(true);
}
// Closing a single panel is silent; the click sound belongs to CloseAllPanels.
void Menue_Script::CloseLVSelect() { LVPanel->SetActive(false); }

// Beyond the original game: the panel shows the difficulty in force, as the pause panel does;
// what the arrows step from stays the scene's.
void Menue_Script::OpenSettings() {
    PlaySound("ButtonPress");
    if (auto* settings = SettingsPanel->GetComponent<SettingsManager>()) settings->SetDifficultyOnPause();
    SettingsPanel->SetActive(true);
}
void Menue_Script::CloseSettings() { SettingsPanel->SetActive(false); }

// Makes no sound, unlike the other three open methods.
void Menue_Script::OpenCredits() { CreditsPanel->SetActive(true); }
void Menue_Script::CloseCredits() { CreditsPanel->SetActive(false); }

void Menue_Script::OpenLeaderboards() {
    PlaySound("ButtonPress");
    Leaderboardspanel->SetActive(true);
}
void Menue_Script::CloseLeaderboards() { Leaderboardspanel->SetActive(false); }

// Does not ask which panel is open, so one button can serve them all with a single click sound.
void Menue_Script::CloseAllPanels() {
    PlaySound("ButtonPress");
    CreditsPanel->SetActive(false);
    LVPanel->SetActive(false);
    SettingsPanel->SetActive(false);
    Leaderboardspanel->SetActive(false);
}

void Menue_Script::Reflect(engine::Type<Menue_Script>& t) {
    t.field("LVPanel", &Menue_Script::LVPanel)
        .field("SettingsPanel", &Menue_Script::SettingsPanel)
        .field("CreditsPanel", &Menue_Script::CreditsPanel)
        .field("Leaderboardspanel", &Menue_Script::Leaderboardspanel)
        .method("OpenLVSelect", &Menue_Script::OpenLVSelect)
        .method("CloseLVSelect", &Menue_Script::CloseLVSelect)
        .method("OpenSettings", &Menue_Script::OpenSettings)
        .method("CloseSettings", &Menue_Script::CloseSettings)
        .method("OpenCredits", &Menue_Script::OpenCredits)
        .method("CloseCredits", &Menue_Script::CloseCredits)
        .method("OpenLeaderboards", &Menue_Script::OpenLeaderboards)
        .method("CloseLeaderboards", &Menue_Script::CloseLeaderboards)
        .method("CloseAllPanels", &Menue_Script::CloseAllPanels);
}

}  // namespace game

using game::Menue_Script;
SCHILDWACHT_COMPONENT(Menue_Script);
