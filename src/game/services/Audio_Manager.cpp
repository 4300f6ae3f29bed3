/*
 * Gives each listed sound its own audio source at wake-up, then plays sounds by searching the list
 * for a name. Play_ relies on the sources Awake creates, so Awake has to come before any request,
 * Start's theme included.
 */
#include "game/services/Audio_Manager.h"

#include "engine/World.h"
#include "engine/platform/Log.h"

namespace game {

void Audio_Manager::Awake() {
    // A later copy returns before it builds any sources or takes over the instance.
    if (instance) {
        engine::Destroy(&gameObject());
        return;
    }
    instance = this;
    world().DontDestroyOnLoad(&gameObject());
    for (Sound& s : sounds) {
        auto* source = gameObject().AddComponent<engine::AudioSource>();
        source->clip = s.clip;
        source->volume = s.volume;
        source->pitch = s.pitch;
        source->loop = s.loop;
        source->outputAudioMixerGroup = s.group;
        s.source = source;
    }
}

void Audio_Manager::Start() { Play_("Theme"); }

void Audio_Manager::Play_(const std::string& name) {
    // The first match wins: a later entry with the same name is not reached.
    for (Sound& s : sounds) {
        if (s.name == name) {
            s.source->Play();  // restarts a playing source: a sound never overlaps itself
            return;
        }
    }
    engine::log::Error("Der Sound: " + name + " wurde nicht gefunden!!! :(:(:(");
}

void Audio_Manager::Reflect(engine::Type<Audio_Manager>& t) {
    t.field("sounds", &Audio_Manager::sounds).method("Play_", &Audio_Manager::Play_);
}

void PlaySound(const std::string& name) {
    if (Audio_Manager* m = engine::FindFirst<Audio_Manager>()) m->Play_(name);
    else engine::log::Error("no Audio_Manager in the scene to play \"" + name + "\"");
}

}  // namespace game

using game::Audio_Manager;
SCHILDWACHT_COMPONENT(Audio_Manager);
