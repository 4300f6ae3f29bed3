// What the SDL backend really sends to a sound device, caught with SDL's disk driver (it writes
// every buffer it plays to a file): the volume sliders' levels and the limiter on the whole mix.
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

// --- the volume sliders ---------------------------------------------------------------------------

struct SliderUse {
    std::string where;  // file and object
    float min, max;
    std::string mixer, parameter, group;
};

void FindSliders(const nlohmann::json& v, const std::string& file, const std::string& name, std::vector<SliderUse>& out) {
    if (v.is_array()) {
        for (const auto& e : v) FindSliders(e, file, name, out);
        return;
    }
    if (!v.is_object()) return;
    const std::string here = v.contains("name") && v["name"].is_string() ? v["name"].get<std::string>() : name;
    if (v.contains("Slider") && v["Slider"].contains("onValueChanged")) {
        const nlohmann::json& s = v["Slider"];
        const std::string call = s["onValueChanged"].get<std::string>();
        SliderUse u{file + ": " + here, s.value("minValue", 0.0f), s.value("maxValue", 1.0f), "", "", ""};
        if (call == ":SettingsManager.SetMusicVolume") u = {u.where, u.min, u.max, "MusicMixer", "volume_", "MusicMixer/Music"};
        if (call == ":SettingsManager.SetSFXVolume") u = {u.where, u.min, u.max, "EffectsMixer", "soundsvolume", "EffectsMixer/Effects"};
        if (!u.mixer.empty()) out.push_back(u);
    }
    for (const auto& item : v.items()) FindSliders(item.value(), file, here, out);
}

// Every volume slider of the game's scenes and templates.
std::vector<SliderUse> VolumeSliders() {
    std::vector<SliderUse> out;
    for (const char* folder : {"scenes", "templates"})
        for (const auto& e : fs::directory_iterator(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/" + folder)) {
            if (e.path().extension() != ".json") continue;
            std::ifstream in(e.path());
            FindSliders(nlohmann::json::parse(in), std::string(folder) + "/" + e.path().filename().string(), "", out);
        }
    return out;
}

// RMS of a steady stretch after the sound begins; 0 when the recording is silence throughout.
double SteadyRms(const Recording& r) {
    size_t onset = 0;
    while (onset < r.samples.size() && r.samples[onset] == 0.0f) ++onset;
    if (onset == r.samples.size()) return 0;
    const size_t from = onset + 4096 * static_cast<size_t>(r.channels);  // past SDL's first buffers
    const size_t to = std::min(r.samples.size(), from + 11025 * static_cast<size_t>(r.channels));
    EXPECT_GT(to, from + 4410) << "too little of the sound was recorded";
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(r.samples[i]) * r.samples[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

double Db(double rms, double reference) {
    return rms > 0 ? 20 * std::log10(rms / reference) : -std::numeric_limits<double>::infinity();
}

// A tone through each slider's mixer, with the slider's value passed on unchanged as the game's
// settings do: silent at the left end, about half as loud (-10 dB) in the middle, and at the
// right end exactly the tone as it is.
TEST(SdlDiskAudio, VolumeSlidersAreSilentLeftHalfAsLoudInTheMiddleAndFullRight) {
    audio::LoadMixersOnce(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/config/audio.json");
    const std::vector<SliderUse> sliders = VolumeSliders();
    std::set<std::string> parameters;
    for (const SliderUse& s : sliders) parameters.insert(s.parameter);
    EXPECT_EQ(parameters, (std::set<std::string>{"soundsvolume", "volume_"}));

    constexpr float kAmplitude = 0.25f;  // well under the limiter's threshold
    const auto tone = audio_test::Sine(1.0, 440, kAmplitude);
    const double toneRms = kAmplitude / std::sqrt(2.0);
    std::set<std::tuple<float, float, std::string>> measured;
    for (const SliderUse& s : sliders) {
        if (!measured.insert({s.min, s.max, s.parameter}).second) continue;
        SCOPED_TRACE(s.where + " (" + s.parameter + ")");
        AudioMixer* mixer = audio::FindMixer(s.mixer);
        ASSERT_TRUE(mixer);
        double level[3];
        const float positions[3] = {s.min, (s.min + s.max) / 2, s.max};
        for (int i = 0; i < 3; ++i) {
            World world;
            auto* source = world.CreateObject("Speaker")->AddComponent<AudioSource>();
            source->clip = tone;
            source->loop = true;
            source->outputAudioMixerGroup = audio::FindMixerGroup(s.group);
            const Recording r = Record(
                [&](sdl::SdlAudio&) {
                    ASSERT_TRUE(mixer->SetFloat(s.parameter, positions[i]));
                    source->Play();
                },
                0.5);
            level[i] = Db(SteadyRms(r), toneRms);
        }
        audio::ResetMixerValues();
        EXPECT_TRUE(std::isinf(level[0]) && level[0] < 0) << "left end " << positions[0] << ": " << level[0] << " dB";
        EXPECT_NEAR(level[1], -10, 3) << "middle " << positions[1];
        EXPECT_NEAR(level[2], 0, 0.05) << "right end " << positions[2];
    }
}

// --- the limiter ---------------------------------------------------------------------------------

// Samples a 16-bit device would get at full scale.
size_t DiskAtFullScale(const std::vector<float>& samples) {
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
    const size_t without = DiskAtFullScale(busyRoom(false).samples);
    const Recording limited = busyRoom(true);
    const size_t with = DiskAtFullScale(limited.samples);
    EXPECT_GT(without, 0u) << "the room is not busy enough to test anything";
    EXPECT_EQ(with, 0u) << without << " without the limiter";
    float peak = 0;
    for (float v : limited.samples) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, Limiter::kCeiling + 1e-6f);
}

}  // namespace
