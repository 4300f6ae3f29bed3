#pragma once
// The sound device through SDL2_mixer: one mixer channel per voice (grown as sources appear),
// clips converted once to the device's format and kept while a voice can play them. The mix is
// made in floats, so a sum of loud sounds goes past full scale instead of being cut off, and a
// limiter on the whole mix (engine/audio/Limiter.h) brings it back under full scale.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/Limiter.h"

struct Mix_Chunk;

namespace engine::sdl {

// A clip at the device's rate as interleaved 32-bit float samples for `channels` (1 or 2)
// output channels, as SDL's conversion makes them (mono is doubled, stereo to mono averaged).
// False when the clip or the output has another channel count.
bool ConvertSameRateToF32(const engine::AudioClip& clip, int channels, std::vector<unsigned char>& out);

class SdlAudio final : public engine::AudioBackend {
public:
    // Opens the default sound device. With none (or SDL audio failing to start) it logs one
    // information line and returns null: the caller keeps the silent backend and play goes on.
    static std::unique_ptr<SdlAudio> Open();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    const char* Name() const override { return "SDL_mixer"; }
    engine::VoiceId CreateVoice() override;
    void DestroyVoice(engine::VoiceId voice) override;
    void Play(engine::VoiceId voice, engine::AudioClipPtr data, bool loop, float gain) override;
    void Stop(engine::VoiceId voice) override;
    void SetGain(engine::VoiceId voice, float gain) override;
    bool IsPlaying(engine::VoiceId voice) const override;
    double Position(engine::VoiceId voice) const override;
    void PauseAll() override;
    void ResumeAll() override;

    // The device's format as opened.
    int deviceRate() const { return rate_; }
    int deviceChannels() const { return channels_; }
    unsigned short deviceFormat() const { return format_; }

    // The master limiter on (the default) or off; off, a loud mix clips at the device.
    void SetLimiter(bool on);

private:
    SdlAudio(int rate, unsigned short format, int channels);

    struct Converted {
        std::weak_ptr<const engine::AudioClip> clip;
        std::vector<unsigned char> bytes;  // owned here: the chunk only points at them
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        bool used = false;
        engine::AudioClipPtr data;  // kept alive while the channel may play it
        bool loop = false;
        unsigned long long startedAt = 0;  // performance counter; for Position
        unsigned long long pausedFor = 0;
    };

    Mix_Chunk* ChunkFor(const engine::AudioClipPtr& data);
    Mix_Chunk* Keep(const engine::AudioClip* key, Converted c);  // makes the chunk and keeps it with its bytes
    void FreeUnused();
    bool Valid(engine::VoiceId voice) const;
    unsigned long long Now() const;
    static void PostMix(void* self, unsigned char* stream, int bytes);

    int rate_;
    unsigned short format_;
    int channels_;
    int allocated_ = 0;  // mixer channels
    std::vector<Voice> voices_;
    std::map<const engine::AudioClip*, Converted> chunks_;
    bool paused_ = false;
    unsigned long long pausedAt_ = 0;
    engine::Limiter limiter_;  // touched only on the sound thread, after the channels are mixed
};

}  // namespace engine::sdl
