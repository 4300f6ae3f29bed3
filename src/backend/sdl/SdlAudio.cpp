#include "backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"

namespace engine::sdl {
namespace {

constexpr int kFirstChannels = 16;

}  // namespace

bool ConvertSameRateToF32(const engine::AudioClip& clip, int channels, std::vector<unsigned char>& out) {
    const int from = clip.channels();
    if ((from != 1 && from != 2) || (channels != 1 && channels != 2)) return false;
    const std::vector<float>& in = clip.samples();
    const size_t frames = clip.frames();
    out.resize(frames * static_cast<size_t>(channels) * sizeof(float));
    float* o = reinterpret_cast<float*>(out.data());
    if (from == channels) {
        std::copy(in.begin(), in.end(), o);
    } else if (from == 1) {
        for (size_t f = 0; f < frames; ++f) o[2 * f] = o[2 * f + 1] = in[f];
    } else {
        for (size_t f = 0; f < frames; ++f) o[f] = (in[2 * f] + in[2 * f + 1]) * 0.5f;
    }
    return true;
}

std::unique_ptr<SdlAudio> SdlAudio::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::log::Info(std::string("No sound (") + SDL_GetError() + "): the game plays silently");
        return nullptr;
    }
    // Only raw chunks are played, so no decoder is initialised (MIDI would look for timidity).
    // Floats: SDL adds float channels without cutting them off at full scale, so the limiter
    // sees the real sum (and SDL converts to whatever the device takes afterwards).
    if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
        engine::log::Info(std::string("No sound device (") + Mix_GetError() + "): the game plays silently");
        // The audio subsystem stays up until SDL_Quit at the end: shutting it down here costs
        // about a tenth of a second of the start-up.
        return nullptr;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    return std::unique_ptr<SdlAudio>(new SdlAudio(rate, format, channels));
}

SdlAudio::SdlAudio(int rate, unsigned short format, int channels)
    : rate_(rate), format_(format), channels_(channels), limiter_(rate, channels) {
    allocated_ = Mix_AllocateChannels(kFirstChannels);
    SetLimiter(true);
}

SdlAudio::~SdlAudio() {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    voices_.clear();
    for (auto& [clip, c] : chunks_) Mix_FreeChunk(c.chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

unsigned long long SdlAudio::Now() const { return SDL_GetPerformanceCounter(); }

void SdlAudio::SetLimiter(bool on) {
    // The limiter works on floats; a device opened otherwise goes without.
    Mix_SetPostMix(on && format_ == AUDIO_F32SYS ? &SdlAudio::PostMix : nullptr, this);
}

void SdlAudio::PostMix(void* self, unsigned char* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    const size_t frames = static_cast<size_t>(bytes) / (sizeof(float) * static_cast<size_t>(audio->channels_));
    audio->limiter_.Process(reinterpret_cast<float*>(stream), frames);
}

bool SdlAudio::Valid(engine::VoiceId voice) const {
    return voice >= 0 && static_cast<size_t>(voice) < voices_.size() && voices_[static_cast<size_t>(voice)].used;
}

engine::VoiceId SdlAudio::CreateVoice() {
    size_t i = 0;
    while (i < voices_.size() && voices_[i].used) ++i;
    if (i == voices_.size()) voices_.emplace_back();
    if (static_cast<int>(i) >= allocated_) allocated_ = Mix_AllocateChannels(std::max(allocated_ * 2, kFirstChannels));
    voices_[i] = Voice{};
    voices_[i].used = true;
    return static_cast<engine::VoiceId>(i);
}

void SdlAudio::DestroyVoice(engine::VoiceId voice) {
    if (!Valid(voice)) return;
    Mix_HaltChannel(voice);
    voices_[static_cast<size_t>(voice)] = Voice{};
}

void SdlAudio::FreeUnused() {
    // A clip no one holds any more cannot be on a channel: voices keep what they play.
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->second.clip.expired()) {
            Mix_FreeChunk(it->second.chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

Mix_Chunk* SdlAudio::ChunkFor(const engine::AudioClipPtr& data) {
    if (auto it = chunks_.find(data.get()); it != chunks_.end()) {
        if (it->second.clip.lock() == data) return it->second.chunk;
        Mix_FreeChunk(it->second.chunk);  // an expired clip whose address was reused
        chunks_.erase(it);
    }
    FreeUnused();
    Converted c;
    c.clip = data;
    // The game's sounds are made at the device's usual rate: then the conversion is a copy that
    // takes a fraction of SDL's general path (the music alone cost milliseconds of the first frame).
    if (data->sampleRate() == rate_ && format_ == AUDIO_F32SYS && ConvertSameRateToF32(*data, channels_, c.bytes))
        return Keep(data.get(), std::move(c));
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(data->channels()), data->sampleRate(), format_,
                           static_cast<Uint8>(channels_), rate_);
    if (!stream) {
        engine::log::Error(std::string("Sound '") + data->name() + "' not converted: " + SDL_GetError());
        return nullptr;
    }
    const std::vector<float>& samples = data->samples();
    if (SDL_AudioStreamPut(stream, samples.data(), static_cast<int>(samples.size() * sizeof(float))) == 0 &&
        SDL_AudioStreamFlush(stream) == 0) {
        c.bytes.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
        const int got = SDL_AudioStreamGet(stream, c.bytes.data(), static_cast<int>(c.bytes.size()));
        c.bytes.resize(static_cast<size_t>(std::max(got, 0)));
    }
    SDL_FreeAudioStream(stream);
    if (c.bytes.empty()) {
        engine::log::Error(std::string("Sound '") + data->name() + "' not converted: " + SDL_GetError());
        return nullptr;
    }
    return Keep(data.get(), std::move(c));
}

Mix_Chunk* SdlAudio::Keep(const engine::AudioClip* key, Converted c) {
    if (c.bytes.empty()) return nullptr;
    c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(c.bytes.size()));
    if (!c.chunk) return nullptr;
    Mix_Chunk* chunk = c.chunk;
    chunks_.emplace(key, std::move(c));  // moving the vector keeps its buffer in place
    return chunk;
}

void SdlAudio::Play(engine::VoiceId voice, engine::AudioClipPtr data, bool loop, float gain) {
    if (!Valid(voice)) return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    Mix_HaltChannel(voice);  // a restart, never a second copy
    v.data = std::move(data);
    v.loop = loop;
    if (!v.data || v.data->frames() == 0) return;
    Mix_Chunk* chunk = ChunkFor(v.data);
    if (!chunk) return;
    SetGain(voice, gain);
    if (Mix_PlayChannel(voice, chunk, loop ? -1 : 0) < 0) {
        engine::log::Error(std::string("Sound '") + v.data->name() + "' not played: " + Mix_GetError());
        return;
    }
    v.startedAt = Now();
    v.pausedFor = 0;
    if (paused_) {
        Mix_Pause(voice);
        v.startedAt = pausedAt_;
    }
}

void SdlAudio::Stop(engine::VoiceId voice) {
    if (Valid(voice)) Mix_HaltChannel(voice);
}

void SdlAudio::SetGain(engine::VoiceId voice, float gain) {
    if (!Valid(voice)) return;
    const float g = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f;
    Mix_Volume(voice, static_cast<int>(std::lround(g * MIX_MAX_VOLUME)));
}

bool SdlAudio::IsPlaying(engine::VoiceId voice) const { return Valid(voice) && Mix_Playing(voice) != 0; }

double SdlAudio::Position(engine::VoiceId voice) const {
    if (!IsPlaying(voice)) return 0;
    const Voice& v = voices_[static_cast<size_t>(voice)];
    const unsigned long long now = paused_ ? pausedAt_ : Now();
    const double t = static_cast<double>(now - v.startedAt - v.pausedFor) / static_cast<double>(SDL_GetPerformanceFrequency());
    const double length = v.data->length();
    return v.loop ? std::fmod(t, length) : std::min(t, length);
}

void SdlAudio::PauseAll() {
    if (paused_) return;
    Mix_Pause(-1);
    paused_ = true;
    pausedAt_ = Now();
}

void SdlAudio::ResumeAll() {
    if (!paused_) return;
    const unsigned long long held = Now() - pausedAt_;
    for (Voice& v : voices_)
        if (v.used) v.pausedFor += held;
    paused_ = false;
    Mix_Resume(-1);
}

}  // namespace engine::sdl
