#pragma once
// One entry of the audio manager's list: a sound played by name.
#include <string>

#include "engine/Reflection.h"
#include "engine/audio/AudioSource.h"

namespace game {

struct Sound {
    std::string name;
    engine::AudioClipPtr clip;
    engine::AudioMixerGroup* group = nullptr;
    float volume = 1;
    float pitch = 1;
    engine::Ref<engine::AudioSource> source;  // made by the manager, never authored
    bool loop = false;

    template <class T>
    static void Reflect(engine::Type<T>& t) {
        t.field("name", &Sound::name)
            .field("clip", &Sound::clip)
            .field("group", &Sound::group)
            .field("volume", &Sound::volume)
            .field("pitch", &Sound::pitch)
            .field("loop", &Sound::loop);
    }
};

}  // namespace game
