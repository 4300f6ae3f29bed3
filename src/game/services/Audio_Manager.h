#pragma once
// Every sound of the game, music included, is played by name through the one audio manager
// of the run. It survives scene loads; copies in later scenes remove themselves.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Reflection.h"
#include "game/services/Sound.h"

namespace game {

class Audio_Manager : public engine::Component {
public:
    std::vector<Sound> sounds;
    static inline engine::Ref<Audio_Manager> instance;

    void Play_(const std::string& name);

    static void Reflect(engine::Type<Audio_Manager>& t);

private:
    void Awake() override;
    void Start() override;
};

// Plays a sound through the scene's live audio manager, as every caller does.
void PlaySound(const std::string& name);

}  // namespace game
