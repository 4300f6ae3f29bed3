// Clips: WAV decoding, the sound folders, the built sounds, and clip and group fields in scenes.
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AudioTestSupport.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/SceneLoader.h"
#include "support/TempAssets.h"

using namespace engine;
using audio_test::Pcm16;
using audio_test::Put16;
using audio_test::Put32;
using audio_test::Wav;
using audio_test::WavFormat;
namespace fs = std::filesystem;

namespace {

// Test names from each case's label.
struct CaseName {
    // Templated so that one generator serves both DecodeCase and BadWav; it needs nothing but a
    // label in the parameter.
    template <class Info>
    std::string operator()(const Info& i) const {
        std::string n = i.param.label;
        // GoogleTest accepts letters, digits and underscores in these names, so "pcm16 mono"
        // becomes pcm16_mono. Labels must still differ after this. The cast is needed because
        // isalnum is undefined for negative char values.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    }
};

// One WAV to build and what must come out of it. The frame count is per channel, so a stereo case
// with 2 frames lists 4 samples.
struct DecodeCase {
    const char* label;
    WavFormat wav;
    std::vector<uint8_t> data;
    size_t frames;
    std::vector<float> first;  // leading samples, interleaved
};

// Takes ints so that values such as 0x80 can be listed plainly, and narrows them one by one.
std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<uint8_t> out;
    for (int v : b) out.push_back(static_cast<uint8_t>(v));
    return out;
}

std::vector<uint8_t> Floats(std::initializer_list<float> fs) {
    std::vector<uint8_t> out;
    for (float f : fs) {
        uint32_t raw;
        // Copies the bit pattern, as reading the float through an integer pointer would break the
        // aliasing rules.
        std::memcpy(&raw, &f, 4);
        Put32(out, raw);
    }
    return out;
}

class AudioWavDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AudioWavDecode, SamplesComeOutScaledToPlusMinusOne) {
    const DecodeCase& c = GetParam();
    AudioClipPtr clip = AudioClip::FromWav(Wav(c.wav, c.data), "t");
    EXPECT_EQ(clip->frames(), c.frames);
    EXPECT_EQ(clip->channels(), c.wav.channels);
    EXPECT_EQ(clip->sampleRate(), static_cast<int>(c.wav.rate));
    // Guards the indexing below in case the decoder returns fewer samples than expected.
    ASSERT_GE(clip->samples().size(), c.first.size());
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_NEAR(clip->samples()[i], c.first[i], 1e-4) << "sample " << i;
}

// The format starts with the encoding (1 is PCM, 3 is float), then channels, rate and bits.
// Sixteen-bit samples are divided by 32768, so 16384 gives 0.5. Eight-bit ones are centred on 128,
// so 192 gives 64 / 128 = 0.5. Wider samples have their low byte first: 0, 0, 0x40 is 0x400000 of
// 0x800000, again 0.5. In the last case a stereo frame takes 4 bytes, so 6 bytes hold one frame
// and the 2 left over are dropped.
INSTANTIATE_TEST_SUITE_P(
    Audio, AudioWavDecode,
    ::testing::Values(
        DecodeCase{"pcm16 mono", {1, 1, 8000, 16}, Pcm16({0, 16384, -32768, 32767}), 4, {0, 0.5f, -1, 0.99997f}},
        DecodeCase{"pcm8 is unsigned", {1, 1, 22050, 8}, Bytes({128, 255, 0, 192}), 4, {0, 0.9922f, -1, 0.5f}},
        DecodeCase{"pcm24", {1, 1, 48000, 24}, Bytes({0, 0, 0x40, 0, 0, 0x80}), 2, {0.5f, -1}},
        DecodeCase{"pcm32", {1, 1, 48000, 32}, Bytes({0, 0, 0, 0xC0}), 1, {-0.5f}},
        DecodeCase{"float stereo", {3, 2, 44100, 32}, Floats({0.25f, -0.75f, 1, 0}), 2, {0.25f, -0.75f, 1, 0}},
        DecodeCase{"extensible pcm16", {1, 2, 44100, 16, true}, Pcm16({100, -100, 16384, -16384}), 2,
                   {100 / 32768.0f, -100 / 32768.0f, 0.5f, -0.5f}},
        DecodeCase{"padded chunk before data", {1, 1, 8000, 16, false, true}, Pcm16({8192, -8192}), 2,
                   {0.25f, -0.25f}},
        // An odd byte at the end is not a whole frame.
        DecodeCase{"partial frame dropped", {1, 2, 8000, 16}, Bytes({0, 0x40, 0, 0xC0, 0, 0x40}), 1, {0.5f, -0.5f}}),
    CaseName{});

TEST(AudioWav, DataSizeBeyondTheFileTakesWhatIsThere) {
    std::vector<uint8_t> wav = Wav({1, 1, 8000, 16}, Pcm16({1000, 2000, 3000}));
    // Streaming writers leave 0xFFFFFFFF in the data size.
    const size_t sizeAt = wav.size() - 6 - 4;
    // The offset counts back from the end: 6 bytes for three 16-bit samples, then the 4 bytes of
    // the size field. The claimed size is now far beyond those 6 bytes, and the clip must still
    // have its 3 frames.
    for (int i = 0; i < 4; ++i) wav[sizeAt + static_cast<size_t>(i)] = 0xFF;
    EXPECT_EQ(AudioClip::FromWav(wav, "t")->frames(), 3u);
}

// A file that must be refused, with a piece of the message that says why.
struct BadWav {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* reason;
};

class AudioWavBad : public ::testing::TestWithParam<BadWav> {};

TEST_P(AudioWavBad, RefusedWithAReason) {
    const BadWav& c = GetParam();
    try {
        AudioClip::FromWav(c.bytes, "Broken");
        FAIL() << "decoded " << c.label;
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        // With a start position of 0, rfind can match nowhere but at the beginning, so this checks
        // that the message opens with the clip's name.
        EXPECT_EQ(std::string(e.what()).rfind("Broken: ", 0), 0u) << e.what();
    }
}

// The data chunk is the last one, so cutting the tail leaves the format chunk in front of it
// whole.
std::vector<uint8_t> WithoutData() {
    std::vector<uint8_t> w = Wav({1, 1, 8000, 16}, {});
    w.resize(w.size() - 8);  // drop the (empty) data chunk's header
    return w;
}

// The wanted text carries the offending value where there is one. The adpcm case also has an odd
// depth of 4 bits, yet the encoding is what must be reported.
INSTANTIATE_TEST_SUITE_P(
    Audio, AudioWavBad,
    ::testing::Values(BadWav{"text", Bytes({'h', 'e', 'l', 'l', 'o'}), "not a RIFF/WAVE file"},
                      BadWav{"adpcm", Wav({2, 1, 8000, 4}, Bytes({1, 2})), "unsupported encoding 2"},
                      BadWav{"three channels", Wav({1, 3, 8000, 16}, Pcm16({0, 0, 0})), "3 channels"},
                      BadWav{"12 bit", Wav({1, 1, 8000, 12}, Pcm16({0})), "12 bits"},
                      BadWav{"rate 0", Wav({1, 1, 0, 16}, Pcm16({0})), "sample rate 0"},
                      BadWav{"no data", WithoutData(), "no data chunk"}),
    CaseName{});

// --- sound folders --------------------------------------------------------------------------

class AudioSoundFolders : public ::testing::Test {
protected:
    // The clip cache and the folder list are global, so a clip cached by an earlier test could
    // answer in place of this test's files. The first folder does not exist, which makes the
    // lookups pass over a missing one.
    void SetUp() override {
        log::SetConsole(false);
        listener_ = log::AddListener([this](log::Level l, const std::string& text) {
            if (l == log::Level::Error) errors.push_back(text);
        });
        audio::ClearClipCache();
        audio::SetSoundFolders({(assets.root() + "/missing"), assets.root() + "/a", assets.root() + "/b"});
    }
    // The listener holds this fixture's address and must go before the fixture does. The folders
    // are set back because the temporary ones belong to this test.
    void TearDown() override {
        log::RemoveListener(listener_);
        audio::ClearClipCache();
        audio::SetSoundFolders({BuiltSounds()});
    }
    static std::string BuiltSounds() { return (fs::path(SCHILDWACHT_BINARY).parent_path() / "assets/sounds").string(); }
    // The string is built from iterators, so zero bytes inside the WAV data are kept and do not
    // end it.
    void WriteWav(const std::string& relative, const std::vector<int16_t>& samples) {
        const std::vector<uint8_t> w = Wav({1, 1, 8000, 16}, Pcm16(samples));
        assets.Write(relative, std::string(w.begin(), w.end()));
    }

    testing_support::TempAssets assets;
    std::vector<std::string> errors;
    int listener_ = 0;
};

TEST_F(AudioSoundFolders, FirstFolderWithTheNameWinsAndClipsAreLoadedOnce) {
    // The two files differ in length, so 3 frames rather than 5 show that the copy in a was taken.
    WriteWav("a/Beep.wav", {1, 2, 3});
    WriteWav("b/Beep.wav", {1, 2, 3, 4, 5});
    WriteWav("b/Boop.wav", {1});
    AudioClipPtr beep = audio::LoadClip("Beep");
    ASSERT_TRUE(beep);
    EXPECT_EQ(beep->frames(), 3u);
    EXPECT_EQ(beep->name(), "Beep");
    // Compares the pointers: the second request must return the same clip object, not an equal
    // one.
    EXPECT_EQ(audio::LoadClip("Beep"), beep);
    ASSERT_TRUE(audio::LoadClip("Boop"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(AudioSoundFolders, MissingOrBrokenSoundLogsOnceAndGivesNoClip) {
    // RIFF and WAVE stand at the right offsets, so the file passes for a WAV at first glance and
    // fails on what follows.
    assets.Write("a/Broken.wav", "RIFF....WAVEjunk");
    EXPECT_EQ(audio::LoadClip("Nope"), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Nope.wav"), std::string::npos) << errors[0];

    EXPECT_EQ(audio::LoadClip("Broken"), nullptr);
    // The second request gives no clip again but adds no error, so the failure itself is
    // remembered. The total of 2 is one for Nope and one for Broken.
    EXPECT_EQ(audio::LoadClip("Broken"), nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].find("Broken.wav"), std::string::npos) << errors[1];
}

TEST_F(AudioSoundFolders, NamesThatLookLikePathsAreNotLookedUp) {
    WriteWav("a/Beep.wav", {1});
    // Seen from folder a, "../a/Beep" would lead to the file just written, so it is the form of
    // the name that is refused and not a missing file.
    for (const char* name : {"../a/Beep", "a/Beep", "", ".."}) EXPECT_FALSE(audio::FindSoundFile(name)) << name;
    EXPECT_TRUE(audio::FindSoundFile("Beep"));
}

TEST_F(AudioSoundFolders, TheBuiltSoundsLoad) {
    audio::SetSoundFolders({BuiltSounds()});
    int count = 0;
    // The names come from the .json files in the source tree while the clips come from the built
    // folder, so a sound that was not built is noticed.
    for (const auto& entry : fs::directory_iterator(fs::path(SCHILDWACHT_SOURCE_DIR) / "assets/sounds")) {
        if (entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        AudioClipPtr clip = audio::LoadClip(name);
        ASSERT_TRUE(clip) << name << " (build the sounds target first)";
        EXPECT_GT(clip->length(), 0.01) << name;
        EXPECT_EQ(clip->channels(), 1) << name;
        ++count;
    }
    // Without this, a folder holding no .json files would pass with nothing checked.
    EXPECT_GT(count, 0);
    EXPECT_TRUE(errors.empty());
}

// --- clip and group fields in a scene ----------------------------------------------------------

class AudioSceneFields : public AudioSoundFolders {
protected:
    // The base set-up runs first, since it points the sound folders at the temporary files used
    // here.
    void SetUp() override {
        AudioSoundFolders::SetUp();
        // 800 samples at 8000 a second make a clip of 0.1 s; the test recognises it by its 800
        // frames.
        WriteWav("a/Click.wav", std::vector<int16_t>(800, 1000));
        // A set-up of the scene's own, so this test depends on no other file.
        assets.Write("config/audio.json", R"({"mixers": [{"name": "SceneMixer",
            "groups": [{"name": "Master"}, {"name": "Fx", "parent": "Master"}],
            "exposed": [{"name": "fxvolume", "group": "Master"}]}]})");
    }
    // Wraps the given JSON object as the AudioSource of one object named Speaker and returns what
    // Write gives back for the file, ready for loading.
    std::string Scene(const std::string& fields) {
        return assets.Write("scenes/S.json", R"({"objects": [{"name": "Speaker", "components": {"AudioSource": )" +
                                                 fields + "}}]}");
    }
};

TEST_F(AudioSceneFields, SourceFieldsReadFromTheScene) {
    World world(assets.root());
    world.LoadSceneFileNow(Scene(R"({"clip": "Click", "volume": 0.5, "pitch": 2, "loop": true,
                                     "outputAudioMixerGroup": "SceneMixer/Fx"})"));
    auto* s = world.FindPath("Speaker")->GetComponent<AudioSource>();
    ASSERT_TRUE(s && s->clip);
    EXPECT_EQ(s->clip->name(), "Click");
    EXPECT_EQ(s->clip->frames(), 800u);
    // Exact comparison is fine here because 0.5 and 2 have exact float values.
    EXPECT_EQ(s->volume, 0.5f);
    EXPECT_EQ(s->pitch, 2.0f);
    EXPECT_TRUE(s->loop);
    ASSERT_TRUE(s->outputAudioMixerGroup);
    EXPECT_EQ(s->outputAudioMixerGroup->Path(), "SceneMixer/Fx");
    // And back, as the headless runner reads fields.
    EXPECT_EQ(ReadField(*s, "clip"), "Click");
    EXPECT_EQ(ReadField(*s, "outputAudioMixerGroup"), "SceneMixer/Fx");
}

struct BadField {
    const char* fields;
    const char* message;
};

// The fixture is already a Test, so it takes the parameter through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AudioSceneBadFields : public AudioSceneFields, public ::testing::WithParamInterface<BadField> {};

TEST_P(AudioSceneBadFields, SceneErrorNamesFieldAndValue) {
    World world(assets.root());
    try {
        world.LoadSceneFileNow(Scene(GetParam().fields));
        FAIL() << "loaded " << GetParam().fields;
    } catch (const SceneError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
        // The object must be named too, so that the wrong entry can be found in a scene with many.
        EXPECT_NE(what.find("Speaker"), std::string::npos) << what;
    }
}

// Covers a misspelt sound, a value of the wrong type, an unknown group and an unknown mixer. No
// name generator is passed, as BadField has no label, so the cases are numbered.
INSTANTIATE_TEST_SUITE_P(Audio, AudioSceneBadFields,
                         ::testing::Values(BadField{R"({"clip": "Clik"})", "no sound named 'Clik'"},
                                           BadField{R"({"clip": 3})", "expected a sound name"},
                                           BadField{R"({"outputAudioMixerGroup": "SceneMixer/Music"})",
                                                    "no audio mixer group 'SceneMixer/Music'"},
                                           BadField{R"({"outputAudioMixerGroup": "Nowhere"})",
                                                    "no audio mixer group 'Nowhere'"}));

}  // namespace
