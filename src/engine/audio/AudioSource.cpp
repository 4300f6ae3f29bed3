/*
 * Plays a clip on one backend voice per source and keeps that voice's gain in step with the
 * source's volume and its mixer group. Play prepares a pitched copy of the clip, creates the voice
 * if there is none and starts it. Later gain changes reach the voice through SyncGain, called once
 * per Update and by RefreshGains when a mixer volume changes. Sources enter a shared list on
 * construction and leave it on destruction, which is how mixer and backend changes find them.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Live sources, so mixer changes and a backend switch reach them all.
std::vector<AudioSource*>& Sources() {
    static std::vector<AudioSource*> s;
    return s;
}

}  // namespace

SCHILDWACHT_COMPONENT(AudioSource);

AudioSource::AudioSource() { Sources().push_back(this); }

AudioSource::~AudioSource() {
    ReleaseVoice();
    std::erase(Sources(), this);
}

void AudioSource::Reflect(Type<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
        .method("Play", &AudioSource::Play)
        .method("Stop", &AudioSource::Stop);
}

// Comparing the sanitised pitch matters: a NaN pitch never equals itself and would force a
// resample on each call. preparedPitch_ starts at 0, below kMinPitch, so the first call always
// prepares.
const AudioClipPtr& AudioSource::PreparedClip() {
    const float p = SanitizePitch(pitch);
    if (clip != preparedFrom_ || p != preparedPitch_) {
        prepared_ = ResampleForPitch(clip, p);
        preparedFrom_ = clip;
        preparedPitch_ = p;
    }
    return prepared_;
}

float AudioSource::EffectiveGain() const {
    // An infinite or NaN volume gives silence, not full loudness. Volume 0.5 through a group gain
    // of 0.1 gives 0.05.
    const float v = std::isfinite(volume) ? Clamp01(volume) : 0.0f;
    return v * (outputAudioMixerGroup ? outputAudioMixerGroup->Gain() : 1.0f);
}

void AudioSource::Play() {
    // Counted before the checks below, so requests on an inactive source show up too.
    ++playRequests_;
    if (!isActiveAndEnabled()) return;
    const AudioClipPtr& data = PreparedClip();
    if (!data || data->frames() == 0) {
        // Silences what the voice was still playing from an earlier clip.
        Stop();
        return;
    }
    AudioBackend& backend = audio::Backend();
    if (voice_ == kNoVoice) voice_ = backend.CreateVoice();
    // Remembered so that the next SyncGain does not send the same gain again.
    appliedGain_ = EffectiveGain();
    backend.Play(voice_, data, loop, appliedGain_);
}

void AudioSource::Stop() {
    if (voice_ != kNoVoice) audio::Backend().Stop(voice_);
}

bool AudioSource::isPlaying() const { return voice_ != kNoVoice && audio::Backend().IsPlaying(voice_); }

// The backend's position is in the resampled copy, so it is scaled back: 1.5 s into a copy at
// pitch 2 is 3 s of the original clip.
float AudioSource::time() const {
    if (voice_ == kNoVoice) return 0;
    return static_cast<float>(audio::Backend().Position(voice_)) * preparedPitch_;
}

void AudioSource::SyncGain() {
    if (voice_ == kNoVoice) return;
    const float g = EffectiveGain();
    if (g == appliedGain_) return;
    appliedGain_ = g;
    audio::Backend().SetGain(voice_, g);
}

void AudioSource::ReleaseVoice() {
    if (voice_ == kNoVoice) return;
    audio::Backend().DestroyVoice(voice_);
    voice_ = kNoVoice;
    // EffectiveGain is never negative, so -1 marks that no gain has been applied.
    appliedGain_ = -1;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

// The voice is kept, so the next Play reuses it.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    // Fields are public: pick up a new clip or pitch (resampled now rather than at the next
    // Play) and volume changes made since the last frame.
    if (clip) PreparedClip();
    SyncGain();
}

namespace audio::detail {

void RefreshGains() {
    for (AudioSource* s : Sources()) s->SyncGain();
}

// Must run while audio::Backend() still returns the backend that made the voices, since they are
// destroyed through it. The next Play then creates a new voice.
void ReleaseAllVoices() {
    for (AudioSource* s : Sources()) s->ReleaseVoice();
}

}  // namespace audio::detail
}  // namespace engine
