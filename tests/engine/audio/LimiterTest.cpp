// The limiter on the whole mix, on the game's own sounds as the build made them, mixed here the
// way SDL_mixer adds float channels.
#include "engine/audio/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "AudioTestSupport.h"

using namespace engine;

namespace {

constexpr int kRate = 44100;
constexpr size_t kBlock = 1024;  // the SDL backend's buffer

// Stereo frames of every clip started at `offset` seconds at `gain`, summed, `seconds` long.
struct Mix {
    std::vector<float> samples;
    explicit Mix(double seconds) : samples(static_cast<size_t>(seconds * kRate) * 2, 0.0f) {}
    void Add(const AudioClip& clip, float gain, double offset = 0, bool loop = false) {
        const size_t frames = samples.size() / 2, at = static_cast<size_t>(offset * kRate);
        for (size_t f = at, i = 0; f < frames && (loop || i < clip.frames()); ++f, ++i) {
            const float v = gain * clip.samples()[(i % clip.frames()) * static_cast<size_t>(clip.channels())];
            samples[2 * f] += v;
            samples[2 * f + 1] += v;
        }
    }
};

std::vector<float> Limited(std::vector<float> samples, size_t block = kBlock) {
    Limiter limiter(kRate, 2);
    for (size_t f = 0; f < samples.size() / 2; f += block)
        limiter.Process(samples.data() + 2 * f, std::min(block, samples.size() / 2 - f));
    return samples;
}

size_t AtFullScale(const std::vector<float>& samples) {
    size_t n = 0;
    for (float v : samples) n += std::fabs(v) * 32767.0f >= 32766.5f;
    return n;
}

float Peak(const std::vector<float>& samples) {
    float p = 0;
    for (float v : samples) p = std::max(p, std::fabs(v));
    return p;
}

double RmsDb(const std::vector<float>& samples) {
    double sum = 0;
    for (float v : samples) sum += static_cast<double>(v) * v;
    return 10 * std::log10(sum / static_cast<double>(samples.size()));
}

struct GameSounds : ::testing::Test {
    static void SetUpTestSuite() {
        for (const std::string& name : audio_test::GameSoundNames()) clips.push_back(audio_test::BuiltSound(name));
    }
    static void TearDownTestSuite() { clips.clear(); }
    static const AudioClip& Theme() {
        for (auto& c : clips)
            if (c->name() == "Theme") return *c;
        throw std::runtime_error("no Theme");
    }
    static inline std::vector<AudioClipPtr> clips;
};

// Every effect over the music at full volume, all at once and then again staggered.
TEST_F(GameSounds, ABusyRoomNeverReachesFullScale) {
    Mix room(4.0);
    room.Add(Theme(), 1.0f, 0, true);
    int i = 0;
    for (auto& c : clips) {
        if (c->name() == "Theme") continue;
        room.Add(*c, 1.0f);
        room.Add(*c, 1.0f, 1.5 + 0.07 * i++);
    }
    const size_t before = AtFullScale(room.samples);
    EXPECT_GT(before, 1000u) << "the room is not busy enough to test anything";
    const std::vector<float> out = Limited(room.samples);
    EXPECT_EQ(AtFullScale(out), 0u) << before << " before";
    EXPECT_LE(Peak(out), Limiter::kCeiling + 1e-6f);
    // The buffer size of the device does not change what comes out.
    EXPECT_EQ(Limited(room.samples, 333), out);
}

// One sound alone at the loudest volume the game gives a sound (0.9): not a sample changes.
// Even at full volume (its peak at -1 dBFS) its loudness moves by less than a tenth of a decibel.
TEST_F(GameSounds, ASingleSoundPassesUnchanged) {
    for (auto& c : clips) {
        SCOPED_TRACE(c->name());
        Mix alone(c->length());
        alone.Add(*c, 0.9f);
        EXPECT_EQ(Limited(alone.samples), alone.samples);

        Mix full(c->length());
        full.Add(*c, 1.0f);
        EXPECT_NEAR(RmsDb(Limited(full.samples)), RmsDb(full.samples), 0.1);
    }
}

// After a loud burst the gain comes all the way back: a quiet sound 1.8 s (twelve release time
// constants) after the last peak over the threshold is untouched.
TEST_F(GameSounds, TheGainComesBackAfterABurst) {
    Mix burst(2.0);
    for (auto& c : clips)
        if (c->name() != "Theme") burst.Add(*c, 1.0f);
    ASSERT_GT(AtFullScale(burst.samples), 0u);
    size_t lastLoud = 0;
    for (size_t i = 0; i < burst.samples.size(); ++i)
        if (std::fabs(burst.samples[i]) > Limiter::kThreshold) lastLoud = i / 2;
    const double quietFrom = static_cast<double>(lastLoud) / kRate + 1.8;

    Mix mix(quietFrom + 1.0);
    for (auto& c : clips)
        if (c->name() != "Theme") mix.Add(*c, 1.0f);
    mix.Add(*audio_test::Sine(1.0, 440, 0.3f), 1.0f, quietFrom);
    const std::vector<float> out = Limited(mix.samples);
    EXPECT_LE(Peak(out), Limiter::kCeiling + 1e-6f);
    const auto from = static_cast<std::ptrdiff_t>(quietFrom * kRate) * 2;
    EXPECT_TRUE(std::equal(out.begin() + from, out.end(), mix.samples.begin() + from));
}

// The static curve: the peak itself up to the threshold, then bending below the ceiling.
TEST(Limiter, CurveIsIdentityBelowTheThresholdAndStaysUnderTheCeiling) {
    for (float p : {0.0f, 0.1f, 0.5f, Limiter::kThreshold}) EXPECT_EQ(Limiter::Curve(p), p);
    float last = Limiter::kThreshold;
    for (float p = Limiter::kThreshold + 0.01f; p < 40; p *= 1.1f) {
        const float y = Limiter::Curve(p);
        EXPECT_GE(y, last) << p;
        EXPECT_LE(y, Limiter::kCeiling) << p;
        EXPECT_LE(y, p) << p;
        last = y;
    }
}

}  // namespace
