#pragma once
// A sound player on an object: clip, volume, pitch, loop flag and the mixer group it is routed
// to. It can sit in a scene file or be added in code (gameObject().AddComponent<AudioSource>()).
// Each source owns one voice of the backend, so Play on a playing source restarts it from the
// start instead of layering a second copy.
#include "engine/Component.h"
#include "engine/Reflection.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

namespace engine {

class AudioSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1;  // 0..1, clamped when applied
    float pitch = 1;   // playback speed; kMinPitch..kMaxPitch (see AudioClip.h)
    bool loop = false;  // read when the sound starts
    bool playOnAwake = false;  // plays whenever the source becomes active
    AudioMixerGroup* outputAudioMixerGroup = nullptr;  // null: straight to the output

    AudioSource();
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // From the start, on this source's one voice. A source with no clip, or one that is not
    // active and enabled, plays nothing.
    void Play();
    void Stop();
    // How often Play was asked for, played or not: others can see a sound being started
    // (feel effects follow the game's sounds) without the game telling them.
    unsigned long long playRequests() const { return playRequests_; }
    bool isPlaying() const;
    // Seconds into the clip (at its own speed, before pitch); 0 when not playing.
    float time() const;

    // Volume after the mixer: volume × the group's gain × its parents' gains.
    float EffectiveGain() const;

    // The pitched copy of clip that plays (the clip itself at pitch 1). Made once per clip and
    // pitch, when the source first plays or updates with them.
    const AudioClipPtr& PreparedClip();

    static void Reflect(Type<AudioSource>& t);

    // The backend voice this source plays on; kNoVoice before its first Play.
    VoiceId voice() const { return voice_; }

    // Internal (mixers, backend changes).
    void SyncGain();
    void ReleaseVoice();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    VoiceId voice_ = kNoVoice;
    unsigned long long playRequests_ = 0;
    float appliedGain_ = -1;
    AudioClipPtr prepared_;
    AudioClipPtr preparedFrom_;  // held, so a new clip at a freed address is never taken for it
    float preparedPitch_ = 0;
};

namespace audio::detail {
// Every source pushes its effective gain to its voice (a mixer value changed).
void RefreshGains();
// Every source lets go of its voice (the backend is about to change).
void ReleaseAllVoices();
}  // namespace audio::detail

}  // namespace engine
