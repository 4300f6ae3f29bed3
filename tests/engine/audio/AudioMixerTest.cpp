// Mixers: decibels to gain, exposed parameters, and the set-up file.
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"

using namespace engine;

namespace {

// The tolerance is set per case, because some gains are given rounded to three places while
// silence must be exactly 0.
struct DbCase {
    float dB;
    float gain;
    float tolerance;
};

class AudioMixerDb : public ::testing::TestWithParam<DbCase> {};

TEST_P(AudioMixerDb, DecibelsToLinearGain) {
    const DbCase c = GetParam();
    EXPECT_NEAR(DbToGain(c.dB), c.gain, c.tolerance) << c.dB << " dB";
}

// Gain is 10 to the power of dB / 20, so -20 dB gives 0.1 and -6 dB about 0.501. At -80 dB and
// below the result is exactly 0, while -79.9 dB still gives about 0.0001.
INSTANTIATE_TEST_SUITE_P(Audio, AudioMixerDb,
                         ::testing::Values(DbCase{0, 1, 1e-6f}, DbCase{-6, 0.501f, 0.001f}, DbCase{-20, 0.1f, 1e-6f},
                                           DbCase{-40, 0.01f, 1e-6f}, DbCase{-79.9f, 1.0e-4f, 1e-5f},
                                           DbCase{-80, 0, 0}, DbCase{-500, 0, 0}, DbCase{6, 1.995f, 0.001f},
                                           // boosts stop at +20 dB
                                           DbCase{20, 10, 1e-4f}, DbCase{300, 10, 1e-4f}));

// --- the fader: a slider's value to its group's gain -----------------------------------------

struct FaderCase {
    float value;
    float gain;
};

// Silent at -20: decibels as they stand down to -14, then a straight fade to nothing.
TEST(AudioMixerFader, DecibelsDownToTheFadeThenStraightToSilence) {
    const float knee = DbToGain(-14);
    for (FaderCase c : {FaderCase{0, 1}, FaderCase{-6.0206f, 0.5f}, FaderCase{-10, 0.31623f}, FaderCase{-14, knee},
                        FaderCase{-17, knee / 2}, FaderCase{-19.4f, knee / 10}, FaderCase{-20, 0}, FaderCase{-80, 0},
                        FaderCase{std::nanf(""), 0}, FaderCase{6, 1.9953f}})
        EXPECT_NEAR(FaderGain(c.value, -20), c.gain, 1e-4) << c.value << " dB";

    // Never louder further left, and no step where the fade takes over.
    float last = 0;
    for (float v = -21; v <= 0.001f; v += 0.05f) {
        const float g = FaderGain(v, -20);
        EXPECT_GE(g, last) << v;
        EXPECT_LT(g - last, 0.01f) << v;
        last = g;
    }
}

TEST(AudioMixerFader, AParameterReadsBackAsSetWhileItsGroupFollowsTheFader) {
    AudioMixer mixer("Fader");
    AudioMixerGroup& top = mixer.AddGroup("Master");
    mixer.ExposeVolume("v", top, -20);
    struct Case {
        float value;
        float groupDb;
    };
    for (Case c : {Case{-17, -14 - 6.0206f}, Case{-10, -10}, Case{-20, kSilentDb}, Case{-35, kSilentDb}, Case{0, 0}}) {
        ASSERT_TRUE(mixer.SetFloat("v", c.value));
        float v = 99;
        ASSERT_TRUE(mixer.GetFloat("v", v));
        EXPECT_EQ(v, c.value);
        EXPECT_NEAR(top.volumeDb(), c.groupDb, 1e-3) << c.value;
        EXPECT_NEAR(top.Gain(), FaderGain(c.value, -20), 1e-6) << c.value;
    }
    mixer.SetFloat("v", -30);
    ASSERT_TRUE(mixer.ClearFloat("v"));
    EXPECT_EQ(top.Gain(), 1);
}

// A mixer as the game's set-up makes them: a top group and one below, one parameter exposed.
class AudioMixerParams : public ::testing::Test {
protected:
    // The order of these members matters: the groups are made by the mixer, and the second takes
    // the address of the first as its parent. The last argument is the group's starting level in
    // dB.
    AudioMixer mixer{"Music"};
    AudioMixerGroup& top = mixer.AddGroup("Master", nullptr, 0);
    AudioMixerGroup& music = mixer.AddGroup("Music", &top, -3);
    // The parameter drives the top group, so the tests see its effect on the lower group through
    // the parent.
    void SetUp() override { mixer.ExposeVolume("volume_", top); }
};

TEST_F(AudioMixerParams, ExposedParameterSetsItsGroupAndReadsBackUnclamped) {
    EXPECT_TRUE(mixer.SetFloat("volume_", -6));
    float v = 99;
    ASSERT_TRUE(mixer.GetFloat("volume_", v));
    EXPECT_EQ(v, -6);
    // Gains multiply down the tree: about 0.501 for the parent times 0.708 for the group gives
    // 0.355, the same as -9 dB.
    EXPECT_NEAR(music.Gain(), DbToGain(-6) * DbToGain(-3), 1e-6);

    // Slider values are kept as given, even past the fader's ends.
    EXPECT_TRUE(mixer.SetFloat("volume_", -200));
    ASSERT_TRUE(mixer.GetFloat("volume_", v));
    EXPECT_EQ(v, -200);
    // The stored -200 lies below the point of silence, so the gain is exactly 0 although the value
    // reads back unchanged.
    EXPECT_EQ(music.Gain(), 0);
}

TEST_F(AudioMixerParams, UnknownParameterChangesNothing) {
    ASSERT_TRUE(mixer.SetFloat("volume_", -10));
    // Near misses: another case, a missing underscore, an empty name, and a group's name, which is
    // not a parameter.
    for (const char* name : {"Volume_", "volume", "soundsvolume", "", "Master"}) {
        EXPECT_FALSE(mixer.SetFloat(name, 0)) << name;
        float out = 42;
        EXPECT_FALSE(mixer.GetFloat(name, out)) << name;
        EXPECT_EQ(out, 42) << "out is left alone for '" << name << "'";
    }
    float v = 0;
    ASSERT_TRUE(mixer.GetFloat("volume_", v));
    EXPECT_EQ(v, -10);
    EXPECT_EQ(top.volumeDb(), -10);
    EXPECT_EQ(music.volumeDb(), -3);
}

TEST_F(AudioMixerParams, ClearFloatGoesBackToTheDefault) {
    mixer.SetFloat("volume_", -30);
    EXPECT_TRUE(mixer.ClearFloat("volume_"));
    // The default is the level the group was given when it was added, 0 dB here, not the last
    // value set.
    EXPECT_EQ(top.volumeDb(), 0);
    EXPECT_FALSE(mixer.ClearFloat("nope"));
}

TEST_F(AudioMixerParams, GroupTreeRules) {
    EXPECT_THROW(mixer.AddGroup("Music", &top), AudioError);   // duplicate
    EXPECT_THROW(mixer.AddGroup("Second top"), AudioError);    // only the first has no parent
    AudioMixer other("Other");
    AudioMixerGroup& foreign = other.AddGroup("Master");
    // A parent from another mixer is refused even though its name, Master, also exists in this
    // one.
    EXPECT_THROW(mixer.AddGroup("Stray", &foreign), AudioError);
    EXPECT_THROW(mixer.ExposeVolume("stray", foreign), AudioError);
    EXPECT_THROW(mixer.ExposeVolume("volume_", music), AudioError);  // name taken
    // The path is the mixer's name and the group's own name; the parent, Master, does not appear
    // in it.
    EXPECT_EQ(music.Path(), "Music/Music");
}

// --- the set-up file ---------------------------------------------------------------------------

TEST(AudioMixerConfig, TheGamesSetUpHasBothSliderParameters) {
    audio::LoadMixersOnce(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/config/audio.json");
    struct Expect {
        const char* group;
        const char* mixer;
        const char* parameter;
    };
    for (Expect e : {Expect{"MusicMixer/Music", "MusicMixer", "volume_"},
                     Expect{"EffectsMixer/Effects", "EffectsMixer", "soundsvolume"}}) {
        AudioMixerGroup* g = audio::FindMixerGroup(e.group);
        ASSERT_TRUE(g) << e.group;
        AudioMixer* m = audio::FindMixer(e.mixer);
        ASSERT_EQ(&g->mixer(), m);
        float v = 1;
        EXPECT_TRUE(m->GetFloat(e.parameter, v)) << e.parameter;
        EXPECT_EQ(v, 0);
        // The parameter reaches the group sounds are routed to; the sliders' left end is silence.
        ASSERT_TRUE(m->SetFloat(e.parameter, -10));
        EXPECT_NEAR(g->Gain(), 0.31623, 1e-5);
        ASSERT_TRUE(m->SetFloat(e.parameter, -20));
        EXPECT_EQ(g->Gain(), 0);
    }
    EXPECT_EQ(audio::FindMixerGroup("MusicMixer"), audio::FindMixer("MusicMixer")->topGroup());
    EXPECT_EQ(audio::FindMixerGroup("MusicMixer/Effects"), nullptr);
    audio::ResetMixerValues();
    EXPECT_NEAR(audio::FindMixerGroup("MusicMixer/Music")->Gain(), 1, 1e-6);
}

TEST(AudioMixerConfig, LoadingAgainKeepsMixersAndTheirValues) {
    const nlohmann::json config = nlohmann::json::parse(R"({"mixers": [
        {"name": "ReloadMixer", "groups": [{"name": "Master"}], "exposed": [{"name": "v", "group": "Master"}]}]})");
    audio::LoadMixersJson(config, "first");
    AudioMixer* m = audio::FindMixer("ReloadMixer");
    ASSERT_TRUE(m);
    m->SetFloat("v", -12);
    // The mixer already exists by name, so the second load must keep the same object, checked by
    // its address, and the -12 set in between.
    audio::LoadMixersJson(config, "second");
    EXPECT_EQ(audio::FindMixer("ReloadMixer"), m);
    float v = 0;
    m->GetFloat("v", v);
    EXPECT_EQ(v, -12);
    audio::ResetMixerValues();
}

// A faulty set-up and the part of the message that leads to the fault.
struct BadConfig {
    const char* json;
    const char* where;  // expected in the message
};

class AudioMixerBadConfig : public ::testing::TestWithParam<BadConfig> {};

TEST_P(AudioMixerBadConfig, ErrorNamesTheEntry) {
    const BadConfig c = GetParam();
    // FAIL returns from the test without throwing, so the handler sees nothing but errors raised
    // by the loader.
    try {
        audio::LoadMixersJson(nlohmann::json::parse(c.json), "audio.json");
        FAIL() << "no error for " << c.json;
    } catch (const AudioError& e) {
        EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Audio, AudioMixerBadConfig,
    ::testing::Values(
        BadConfig{R"({"mixer": []})", "audio.json.mixer: unknown field"},
        BadConfig{R"({"mixers": [{"name": "B1", "groups": []}]})", "mixers[0].groups: a mixer needs at least one group"},
        BadConfig{R"({"mixers": [{"name": "B2", "groups": [{"name": "M"}, {"name": "X", "parent": "Y"}]}]})",
                  "mixers[0].groups[1].parent: no group 'Y'"},
        BadConfig{R"({"mixers": [{"name": "B3", "groups": [{"name": "M"}, {"name": "X"}]}]})",
                  "mixers[0].groups[1]: needs a \"parent\""},
        BadConfig{R"({"mixers": [{"name": "B4", "groups": [{"name": "M", "volume": "loud"}]}]})",
                  "mixers[0].groups[0].volume: expected a number"},
        BadConfig{R"({"mixers": [{"name": "B5", "groups": [{"name": "M"}], "exposed": [{"name": "p", "group": "Q"}]}]})",
                  "mixers[0].exposed[0].group: mixer 'B5' has no group 'Q'"},
        BadConfig{R"({"mixers": [{"name": "B6", "groups": [{"name": "M"}],
                       "exposed": [{"name": "p", "group": "M", "silentAt": "low"}]}]})",
                  "mixers[0].exposed[0].silentAt: expected a number"},
        BadConfig{R"({"mixers": [{"groups": [{"name": "M"}]}]})", "mixers[0]: needs a string \"name\""}));

TEST(AudioMixerConfig, MissingOrBrokenFileIsAnError) {
    // A file that cannot be found raises the same error type as bad content, so callers need a
    // single handler.
    EXPECT_THROW(audio::LoadMixers("/nonexistent/audio.json"), AudioError);
}

}  // namespace
