// The SDL_mixer backend on SDL's dummy sound driver (no device needed), and the fallback when
// no driver opens.
#include "backend/sdl/SdlAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "AudioTestSupport.h"

using namespace engine;

namespace {

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriver {
public:
    explicit AudioDriver(const char* driver) {
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    ~AudioDriver() {
        if (old_) setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::optional<std::string> old_;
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

}  // namespace
