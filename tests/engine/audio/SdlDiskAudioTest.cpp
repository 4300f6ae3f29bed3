// What the SDL backend really sends to a sound device, caught with SDL's disk driver (it writes
// every buffer it plays to a file): the limiter on the whole mix.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

#include "AudioTestSupport.h"
#include "backend/sdl/SdlAudio.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Recording {
    std::vector<float> samples;  // interleaved, from the moment the test's sounds started
    int channels = 0;
};

// Opens the SDL backend on the disk driver as the run's backend, lets `start` begin its sounds
// (all from the same buffer: they are started paused and let go together) and keeps `seconds`
// of the device's output from there.
Recording Record(const std::function<void(sdl::SdlAudio&)>& start, double seconds) {
    const fs::path file = fs::temp_directory_path() / ("schildwacht-disk-" + std::to_string(getpid()) + ".raw");
    audio_test::ScopedEnv driver("SDL_AUDIODRIVER", "disk"), out("SDL_DISKAUDIOFILE", file.string()),
        delay("SDL_DISKAUDIODELAY", "1");  // ms per buffer: much faster than the sound's own time
    log::SetConsole(false);
    // The driver announces itself at SDL's highest log priority on every open.
    const SDL_LogPriority logged = SDL_LogGetPriority(SDL_LOG_CATEGORY_AUDIO);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
    Recording r;
    {
        auto opened = sdl::SdlAudio::Open();
        if (!opened) {
            ADD_FAILURE() << "SDL's disk driver did not open";
            SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, logged);
            return r;
        }
        sdl::SdlAudio& device = *opened;
        EXPECT_EQ(device.deviceFormat(), AUDIO_F32SYS);
        r.channels = device.deviceChannels();
        audio::SetBackend(std::move(opened));
        audio::PauseAll();
        start(device);
        std::error_code ec;
        const auto from = fs::file_size(file, ec);
        audio::ResumeAll();
        const auto want = from + static_cast<uintmax_t>(seconds * device.deviceRate()) * sizeof(float) * r.channels;
        for (int waited = 0; fs::file_size(file, ec) < want && waited < 20000; ++waited) SDL_Delay(1);
        audio::SetBackend(nullptr);  // closes the device, which writes out what it has
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t frameBytes = sizeof(float) * static_cast<size_t>(r.channels);
        const size_t skip = std::min(bytes.size(), static_cast<size_t>(from) / frameBytes * frameBytes);
        r.samples.resize((bytes.size() - skip) / sizeof(float));
        std::memcpy(r.samples.data(), bytes.data() + skip, r.samples.size() * sizeof(float));
        EXPECT_GE(r.samples.size() * sizeof(float) + skip, want) << "the disk driver stopped writing";
    }
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, logged);
    fs::remove(file);
    return r;
}

// --- the limiter ---------------------------------------------------------------------------------

// Samples a 16-bit device would get at full scale.
size_t AtFullScale(const std::vector<float>& samples) {
    size_t n = 0;
    for (float v : samples) n += std::fabs(v) * 32767.0f >= 32766.5f;
    return n;
}

// The busiest a room gets: the music and every effect of the game started at the same moment,
// all at full volume, as the build synthesised them.
TEST(SdlDiskAudio, EveryEffectOverTheMusicAtFullVolumeNeverReachesFullScale) {
    std::vector<AudioClipPtr> clips;
    double longest = 0;
    for (const std::string& name : audio_test::GameSoundNames()) {
        clips.push_back(audio_test::BuiltSound(name));
        if (name != "Theme") longest = std::max(longest, clips.back()->length());
    }
    ASSERT_GE(clips.size(), 5u);
    const auto busyRoom = [&](bool limiter) {
        return Record(
            [&](sdl::SdlAudio& device) {
                device.SetLimiter(limiter);
                for (const AudioClipPtr& clip : clips) device.Play(device.CreateVoice(), clip, clip->name() == "Theme", 1.0f);
            },
            longest + 0.1);
    };
    const size_t without = AtFullScale(busyRoom(false).samples);
    const Recording limited = busyRoom(true);
    const size_t with = AtFullScale(limited.samples);
    EXPECT_GT(without, 0u) << "the room is not busy enough to test anything";
    EXPECT_EQ(with, 0u) << without << " without the limiter";
    float peak = 0;
    for (float v : limited.samples) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, Limiter::kCeiling + 1e-6f);
}

}  // namespace
