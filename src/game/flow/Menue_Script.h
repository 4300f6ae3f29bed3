#pragma once
// The main menu: shows and hides its four panels, writes the first-start defaults and opens
// the credits once after the game was finished.
#include "engine/Component.h"
#include "engine/Reflection.h"

namespace game {

class Menue_Script : public engine::Component {
public:
    engine::Ref<engine::GameObject> LVPanel;
    engine::Ref<engine::GameObject> SettingsPanel;
    engine::Ref<engine::GameObject> CreditsPanel;
    engine::Ref<engine::GameObject> Leaderboardspanel;

    void OpenLVSelect();
    void CloseLVSelect();
    void OpenSettings();
    void CloseSettings();
    void OpenCredits();
    void CloseCredits();
    void OpenLeaderboards();
    void CloseLeaderboards();
    void CloseAllPanels();

    static void Reflect(engine::Type<Menue_Script>& t);

private:
    void Start() override;
};

}  // namespace game
