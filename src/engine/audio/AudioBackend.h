#pragma once
// What plays sound. Sources talk to the run's backend through voices: one voice per source,
// which plays one clip at a time, so a sound restarted on its source never overlaps itself.
// The SDL backend mixes on the sound device; the silent one (headless runs, tests, machines
// with no sound device) only keeps time, deterministically.
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = int;
inline constexpr VoiceId kNoVoice = -1;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual const char* Name() const = 0;

    virtual VoiceId CreateVoice() = 0;
    // Stops the voice and gives its id back.
    virtual void DestroyVoice(VoiceId voice) = 0;

    // Plays data from its start on the voice, replacing whatever the voice played.
    // data is already pitched (see ResampleForPitch); gain is linear, 0..1.
    virtual void Play(VoiceId voice, AudioClipPtr data, bool loop, float gain) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetGain(VoiceId voice, float gain) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    // Seconds into the data the voice plays; 0 when it is not playing.
    virtual double Position(VoiceId voice) const = 0;

    // Everything holds (the window lost focus) and carries on where it was.
    virtual void PauseAll() = 0;
    virtual void ResumeAll() = 0;
};

// Plays nothing and keeps time: a voice plays for its data's length on a clock, by default
// the engine's unscaled time (frames × the fixed frame time in headless runs). Unscaled, like a
// real sound device: a time scale of 0 (the pause menu) does not hold the music.
class SilentAudioBackend final : public AudioBackend {
public:
    using Clock = std::function<double()>;
    explicit SilentAudioBackend(Clock clock = {});

    const char* Name() const override { return "silent"; }
    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void Play(VoiceId voice, AudioClipPtr data, bool loop, float gain) override;
    void Stop(VoiceId voice) override;
    void SetGain(VoiceId voice, float gain) override;
    bool IsPlaying(VoiceId voice) const override;
    double Position(VoiceId voice) const override;
    void PauseAll() override;
    void ResumeAll() override;

    // For tests and the trace: what would be heard.
    int VoiceCount() const;
    int PlayingCount() const;
    float Gain(VoiceId voice) const;
    // The data the voice plays (or last played).
    AudioClipPtr Data(VoiceId voice) const;
    // How many times Play was called on the voice.
    int PlayCount(VoiceId voice) const;

private:
    struct Voice {
        bool used = false;
        AudioClipPtr data;
        bool loop = false;
        bool playing = false;
        float gain = 1;
        double startedAt = 0;
        int plays = 0;
    };
    double Now() const;
    double Elapsed(const Voice& v) const;
    const Voice* Get(VoiceId voice) const;

    Clock clock_;
    std::vector<Voice> voices_;
    bool paused_ = false;
    double pausedAt_ = 0;
    double pausedTotal_ = 0;
};

namespace audio {

// The run's backend; the silent one until another is set. Setting one (null: back to silent)
// moves every source off the old backend first; sounds playing on it stop.
void SetBackend(std::unique_ptr<AudioBackend> backend);
AudioBackend& Backend();

// Focus loss: hold every sound; ResumeAll carries on.
void PauseAll();
void ResumeAll();

}  // namespace audio
}  // namespace engine
