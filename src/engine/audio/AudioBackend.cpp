/*
 * Keeps time for voices without producing sound, and holds the backend that the rest of the
 * program plays through. A voice stores only its clip and start time, so whether it plays and how
 * far it has got are worked out on demand from a clock that leaves out paused stretches. Voice ids
 * are indexes into one list, and a stale or unknown id is ignored or answers with zero, false or
 * null.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/audio/AudioSource.h"

namespace engine {

SilentAudioBackend::SilentAudioBackend(Clock clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return Time::unscaledTime; };
}

double SilentAudioBackend::Now() const {
    // The clock without the paused stretches.
    return (paused_ ? pausedAt_ : clock_()) - pausedTotal_;
}

double SilentAudioBackend::Elapsed(const Voice& v) const {
    // A new world restarts the engine's clock; a voice never runs backwards.
    return std::max(0.0, Now() - v.startedAt);
}

const SilentAudioBackend::Voice* SilentAudioBackend::Get(VoiceId voice) const {
    if (voice < 0 || static_cast<size_t>(voice) >= voices_.size() || !voices_[static_cast<size_t>(voice)].used)
        return nullptr;
    return &voices_[static_cast<size_t>(voice)];
}

// Freed slots are reused from the lowest index up and the list never shrinks, so ids of live
// voices stay valid.
VoiceId SilentAudioBackend::CreateVoice() {
    for (size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].used) {
            voices_[i] = Voice{};
            voices_[i].used = true;
            return static_cast<VoiceId>(i);
        }
    voices_.push_back(Voice{});
    voices_.back().used = true;
    return static_cast<VoiceId>(voices_.size() - 1);
}

void SilentAudioBackend::DestroyVoice(VoiceId voice) {
    if (Get(voice)) voices_[static_cast<size_t>(voice)] = Voice{};
}

void SilentAudioBackend::Play(VoiceId voice, AudioClipPtr data, bool loop, float gain) {
    if (!Get(voice)) return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    v.data = std::move(data);
    v.loop = loop;
    v.gain = gain;
    // A null or empty clip never counts as playing, which lets IsPlaying and Position read the
    // clip without a null check.
    v.playing = v.data && v.data->frames() > 0;
    v.startedAt = Now();
    ++v.plays;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    if (Get(voice)) voices_[static_cast<size_t>(voice)].playing = false;
}

void SilentAudioBackend::SetGain(VoiceId voice, float gain) {
    if (Get(voice)) voices_[static_cast<size_t>(voice)].gain = gain;
}

bool SilentAudioBackend::IsPlaying(VoiceId voice) const {
    const Voice* v = Get(voice);
    if (!v || !v->playing) return false;
    // Nothing clears the playing flag when a one-shot runs out; its end shows only in this
    // comparison.
    return v->loop || Elapsed(*v) < v->data->length();
}

double SilentAudioBackend::Position(VoiceId voice) const {
    if (!IsPlaying(voice)) return 0;
    const Voice& v = *Get(voice);
    const double t = Elapsed(v);
    // A looping 2 s clip reads 1 s at 5 s after its start.
    return v.loop ? std::fmod(t, v.data->length()) : t;
}

void SilentAudioBackend::PauseAll() {
    if (paused_) return;
    pausedAt_ = clock_();
    paused_ = true;
}

void SilentAudioBackend::ResumeAll() {
    if (!paused_) return;
    // Paused at 10 and resumed at 14, this adds 4, so a clock of 15 gives a Now of 11.
    pausedTotal_ += clock_() - pausedAt_;
    paused_ = false;
}

int SilentAudioBackend::VoiceCount() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.used; }));
}

int SilentAudioBackend::PlayingCount() const {
    int n = 0;
    for (size_t i = 0; i < voices_.size(); ++i)
        if (IsPlaying(static_cast<VoiceId>(i))) ++n;
    return n;
}

float SilentAudioBackend::Gain(VoiceId voice) const {
    const Voice* v = Get(voice);
    return v ? v->gain : 0.0f;
}

AudioClipPtr SilentAudioBackend::Data(VoiceId voice) const {
    const Voice* v = Get(voice);
    return v ? v->data : nullptr;
}

int SilentAudioBackend::PlayCount(VoiceId voice) const {
    const Voice* v = Get(voice);
    return v ? v->plays : 0;
}

namespace audio {
namespace {

std::unique_ptr<AudioBackend>& Current() {
    static std::unique_ptr<AudioBackend> b = std::make_unique<SilentAudioBackend>();
    return b;
}

}  // namespace

void SetBackend(std::unique_ptr<AudioBackend> backend) {
    // Must come before the swap: voice ids mean something only to the backend that issued them.
    detail::ReleaseAllVoices();
    Current() = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

AudioBackend& Backend() { return *Current(); }

void PauseAll() { Backend().PauseAll(); }
void ResumeAll() { Backend().ResumeAll(); }

}  // namespace audio
}  // namespace engine
