#pragma once
// Shared by the audio tests: WAV bytes built by hand and a world whose sound plays on a
// silent backend with a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/World.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Log.h"

namespace audio_test {

struct WavFormat {
    uint16_t format = 1;  // 1 PCM, 3 float
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    bool extensible = false;       // WAVE_FORMAT_EXTENSIBLE wrapper around `format`
    bool oddChunkBeforeData = false;  // a LIST chunk of odd size (padded) before the data
};

inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
// Byte by byte: gcc 12 takes a four-byte insert into an empty vector for an overflow.
inline void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// A WAV file holding `data` as the data chunk's bytes.
inline std::vector<uint8_t> Wav(const WavFormat& s, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    PutTag(body, "fmt ");
    Put32(body, s.extensible ? 40 : 16);
    Put16(body, s.extensible ? 0xFFFE : s.format);
    Put16(body, s.channels);
    Put32(body, s.rate);
    Put32(body, s.rate * s.channels * s.bits / 8);
    Put16(body, static_cast<uint16_t>(s.channels * s.bits / 8));
    Put16(body, s.bits);
    if (s.extensible) {
        Put16(body, 22);
        Put16(body, s.bits);
        Put32(body, 0);
        Put16(body, s.format);  // the sub-format GUID starts with the real format code
        for (int i = 0; i < 14; ++i) body.push_back(0);
    }
    if (s.oddChunkBeforeData) {
        PutTag(body, "LIST");
        Put32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0});  // 3 bytes + 1 pad byte
    }
    PutTag(body, "data");
    Put32(body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b;
    for (int16_t v : samples) Put16(b, static_cast<uint16_t>(v));
    return b;
}

// A mono clip of `seconds` at `rate`, a ramp so resampling can be checked sample by sample.
inline engine::AudioClipPtr Ramp(double seconds, int rate = 1000, std::string name = "ramp") {
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<float>(i) / static_cast<float>(n);
    return std::make_shared<const engine::AudioClip>(std::move(name), rate, 1, std::move(s));
}

// A mono sine of `amplitude` at `rate`; whole periods for a whole number of seconds at a whole
// frequency, so it loops without a seam.
inline engine::AudioClipPtr Sine(double seconds, double hz, float amplitude, int rate = 44100) {
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return std::make_shared<const engine::AudioClip>("sine", rate, 1, std::move(s));
}

// The game's sound names (assets/sounds/NAME.json) and their clips as the build made them.
inline std::vector<std::string> GameSoundNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sounds"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}
inline engine::AudioClipPtr BuiltSound(const std::string& name) {
    return engine::AudioClip::LoadWavFile(
        (std::filesystem::path(SCHILDWACHT_BINARY).parent_path() / "assets/sounds" / (name + ".wav")).string());
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A world with the silent backend on a clock of the test's own.
class AudioWorld : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        auto b = std::make_unique<engine::SilentAudioBackend>([this] { return clock; });
        backend = b.get();
        engine::audio::SetBackend(std::move(b));
        world = std::make_unique<engine::World>();
        object = world->CreateObject("Speaker");
    }
    void TearDown() override {
        world.reset();
        engine::audio::SetBackend(nullptr);
        engine::audio::ResetMixerValues();
    }

    engine::AudioSource* Source(engine::AudioClipPtr clip, float volume = 1, float pitch = 1, bool loop = false) {
        auto* s = object->AddComponent<engine::AudioSource>();
        s->clip = std::move(clip);
        s->volume = volume;
        s->pitch = pitch;
        s->loop = loop;
        return s;
    }

    double clock = 0;
    engine::SilentAudioBackend* backend = nullptr;
    std::unique_ptr<engine::World> world;
    engine::GameObject* object = nullptr;
};

}  // namespace audio_test
