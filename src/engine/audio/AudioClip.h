#pragma once
// Sound data: decoded WAV samples, found by name in the sound folders. The game's sounds are
// synthesised at build time into <build>/assets/sounds/NAME.wav; the folders to search are a
// setting so the game, the headless runner and the tests all find them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Reflection.h"

namespace engine {

// A sound file or mixer set-up that cannot be used; the message names the file and the reason.
class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Immutable once made, so sources and the backend share it freely.
class AudioClip {
public:
    // samples: interleaved frames of `channels` values in -1..1.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    size_t frames() const { return samples_.size() / static_cast<size_t>(channels_); }
    double length() const { return static_cast<double>(frames()) / sampleRate_; }  // seconds
    const std::vector<float>& samples() const { return samples_; }

    // RIFF/WAVE bytes: PCM 8/16/24/32-bit or float 32/64-bit, mono or stereo. Throws AudioError.
    static std::shared_ptr<const AudioClip> FromWav(std::span<const std::uint8_t> bytes, std::string name);
    // Named after the file's stem. Throws AudioError.
    static std::shared_ptr<const AudioClip> LoadWavFile(const std::string& path);

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<float> samples_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The pitch range a source accepts; values outside are clamped, a non-finite pitch counts as 1.
inline constexpr float kMinPitch = 0.1f;
inline constexpr float kMaxPitch = 10.0f;
float SanitizePitch(float pitch);

// The clip played `pitch` times faster: resampled (linear interpolation) to frames / pitch
// frames at the same sample rate, so it sounds higher and lasts 1/pitch as long. A pitch of
// (almost) 1 returns the clip itself.
AudioClipPtr ResampleForPitch(const AudioClipPtr& clip, float pitch);

namespace audio {

// Folders searched, in order, for NAME.wav. Until set: <executable dir>/assets/sounds, then
// <current world's asset root>/sounds.
void SetSoundFolders(std::vector<std::string> folders);
std::vector<std::string> SoundFolders();

// The file NAME.wav in the first sound folder that has it.
std::optional<std::string> FindSoundFile(std::string_view name);

// A clip by sound name, loaded once and kept for the run. When no folder has it or it cannot
// be decoded, one error line is logged and the result is null (a source with no clip is silent).
AudioClipPtr LoadClip(std::string_view name);
// A clip from a file path, cached likewise.
AudioClipPtr LoadClipFile(const std::string& path);
// Forgets loaded clips (tests that rewrite sound files).
void ClearClipCache();

}  // namespace audio

// A clip field in a scene: a sound name ("Theme", looked up in the sound folders) or a WAV path
// relative to the asset root ("sounds/Extra.wav"); null for none.
template <>
struct Codec<AudioClipPtr> {
    static constexpr const char* name = "sound name";
    static void Read(const json& v, AudioClipPtr& out, LoadContext& ctx);
    static json Write(const AudioClipPtr& clip) { return clip ? json(clip->name()) : json(nullptr); }
};

}  // namespace engine
