// The SDL_mixer backend on SDL's dummy sound driver (no device needed), and the fallback when
// no driver opens.
#include "backend/sdl/SdlAudio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "AudioTestSupport.h"

using namespace engine;

namespace {

// SDL_AUDIODRIVER for one test.
struct AudioDriver : audio_test::ScopedEnv {
    explicit AudioDriver(const char* driver) : ScopedEnv("SDL_AUDIODRIVER", driver) {}
};

struct InfoLines {
    std::vector<std::string> info, errors;
    int id;
    InfoLines() {
        log::SetConsole(false);
        id = log::AddListener([this](log::Level l, const std::string& t) {
            (l == log::Level::Info ? info : errors).push_back(t);
        });
    }
    ~InfoLines() { log::RemoveListener(id); }
};

TEST(SdlAudio, NoDeviceMeansOneInfoLineAndNoBackend) {
    AudioDriver driver("schildwacht-no-such-driver");
    InfoLines lines;
    EXPECT_EQ(engine::sdl::SdlAudio::Open(), nullptr);
    EXPECT_EQ(lines.info.size(), 1u);
    EXPECT_TRUE(lines.errors.empty());
}

TEST(SdlAudio, VoicesPlayRestartAndStopOnTheDummyDevice) {
    AudioDriver driver("dummy");
    InfoLines lines;
    auto audio = engine::sdl::SdlAudio::Open();
    ASSERT_TRUE(audio) << (lines.info.empty() ? "" : lines.info[0]);
    EXPECT_GT(audio->deviceRate(), 0);

    // Long enough that the dummy device cannot finish it while the test runs.
    auto clip = audio_test::Ramp(30.0, 8000);
    std::vector<VoiceId> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(audio->CreateVoice());  // past the first channels
    const VoiceId last = voices.back();
    audio->Play(last, clip, false, 0.5f);
    EXPECT_TRUE(audio->IsPlaying(last));
    audio->Play(last, clip, true, 0.5f);
    EXPECT_TRUE(audio->IsPlaying(last));
    audio->Play(voices[0], clip, false, 1.0f);

    audio->PauseAll();
    EXPECT_TRUE(audio->IsPlaying(last));  // held, not ended
    audio->ResumeAll();

    audio->Stop(last);
    EXPECT_FALSE(audio->IsPlaying(last));
    EXPECT_TRUE(audio->IsPlaying(voices[0]));
    audio->DestroyVoice(voices[0]);
    EXPECT_FALSE(audio->IsPlaying(voices[0]));
    // A freed voice id comes back first.
    EXPECT_EQ(audio->CreateVoice(), voices[0]);
    EXPECT_TRUE(lines.errors.empty());
}

TEST(SdlAudio, SourcesPlayThroughItAsTheRunsBackend) {
    AudioDriver driver("dummy");
    log::SetConsole(false);
    auto opened = engine::sdl::SdlAudio::Open();
    ASSERT_TRUE(opened);
    audio::SetBackend(std::move(opened));
    {
        World world;
        auto* s = world.CreateObject("Speaker")->AddComponent<AudioSource>();
        s->clip = audio_test::Ramp(30.0, 22050);
        s->pitch = 1.5f;
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        s->Stop();
        EXPECT_FALSE(s->isPlaying());
    }
    audio::SetBackend(nullptr);
    EXPECT_STREQ(audio::Backend().Name(), "silent");
}

// The quick path must give what SDL's general conversion gives, or sounds would change with
// the device's rate.
TEST(SdlAudio, SameRateConversionMatchesSdlsOwn) {
    // Past both ends (floats are not cut off: the limiter sees them), the ends themselves, tiny
    // values, and a long sine for the SIMD paths SDL takes on long buffers.
    std::vector<float> values = {-2.0f, -1.0f, -0.99999f, -0.5f, -1e-6f, 0.0f, 1e-6f, 0.25f, 0.99999f, 1.0f, 3.0f};
    for (int i = 0; i < 1000; ++i) values.push_back(std::sin(i * 0.01f) * 1.2f);
    if (values.size() % 2) values.push_back(0.125f);
    for (const auto& [from, to] : {std::pair{1, 2}, {2, 2}, {2, 1}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " channels");
        const AudioClip clip("c", 44100, from, values);
        std::vector<unsigned char> quick;
        ASSERT_TRUE(engine::sdl::ConvertSameRateToF32(clip, to, quick));

        SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(from), 44100, AUDIO_F32SYS,
                                                     static_cast<Uint8>(to), 44100);
        ASSERT_TRUE(stream) << SDL_GetError();
        ASSERT_EQ(SDL_AudioStreamPut(stream, clip.samples().data(), static_cast<int>(clip.samples().size() * 4)), 0);
        ASSERT_EQ(SDL_AudioStreamFlush(stream), 0);
        std::vector<unsigned char> sdl(static_cast<size_t>(SDL_AudioStreamAvailable(stream)));
        sdl.resize(static_cast<size_t>(std::max(0, SDL_AudioStreamGet(stream, sdl.data(), static_cast<int>(sdl.size())))));
        SDL_FreeAudioStream(stream);
        ASSERT_EQ(quick.size(), clip.frames() * static_cast<size_t>(to) * sizeof(float));
        ASSERT_EQ(quick.size(), sdl.size());
        const auto* q = reinterpret_cast<const float*>(quick.data());
        const auto* d = reinterpret_cast<const float*>(sdl.data());
        for (size_t i = 0; i < quick.size() / sizeof(float); ++i)
            EXPECT_NEAR(q[i], d[i], 1e-6f) << "sample " << i << ": " << q[i] << " against SDL's " << d[i];
    }
    std::vector<unsigned char> out;
    EXPECT_FALSE(engine::sdl::ConvertSameRateToF32(AudioClip("c", 44100, 2, values), 6, out));  // 5.1 output
}

}  // namespace
