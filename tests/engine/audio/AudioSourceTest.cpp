// Sources on the silent backend: restart instead of overlap, loop, pitch, routing through
// mixer groups, and what activation and focus loss do to playing sounds.
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"

using namespace engine;
using audio_test::AudioWorld;
using audio_test::Ramp;

namespace {

using AudioSourceTest = AudioWorld;

// The second Play comes at 0.4 and the clip is 1 s long, so the sound must now end at 1.4: it
// still plays at 1.3 and is over at 1.45. A source that kept its first start time would already be
// silent at 1.3.
TEST_F(AudioSourceTest, PlayingAPlayingSourceRestartsItOnItsOneVoice) {
    AudioSource* s = Source(Ramp(1.0));
    s->Play();
    clock = 0.4;
    ASSERT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.4, 1e-6);

    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
    // One voice, playing once, rules out an overlapping copy, while a play count of 2 on that
    // voice shows that the second Play reached the backend instead of being ignored.
    EXPECT_EQ(backend->VoiceCount(), 1);
    EXPECT_EQ(backend->PlayingCount(), 1);
    EXPECT_EQ(backend->PlayCount(s->voice()), 2);

    // The restart runs for a whole length from the second Play.
    clock = 1.3;
    EXPECT_TRUE(s->isPlaying());
    clock = 1.45;
    EXPECT_FALSE(s->isPlaying());
}

// Sharing a clip must not mean sharing a voice, or the second Play would cut off the first source.
TEST_F(AudioSourceTest, TwoSourcesWithTheSameClipPlayTogether) {
    auto clip = Ramp(1.0);
    AudioSource* a = Source(clip);
    AudioSource* b = Source(clip);
    a->Play();
    b->Play();
    EXPECT_EQ(backend->PlayingCount(), 2);
    EXPECT_NE(a->voice(), b->voice());
}

// One reading of a 1 s clip started at clock 0. `at` is the clock value and `time` the position
// expected there; a one-shot that has ended reports 0, not the clip's length.
struct LoopCase {
    bool loop;
    double at;
    bool playing;
    float time;
};

class AudioSourceLoop : public AudioWorld, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(AudioSourceLoop, OneShotEndsAndLoopWrapsAround) {
    const LoopCase c = GetParam();
    AudioSource* s = Source(Ramp(1.0), 1, 1, c.loop);
    s->Play();
    clock = c.at;
    EXPECT_EQ(s->isPlaying(), c.playing);
    EXPECT_NEAR(s->time(), c.time, 1e-4);
}

// A one-shot is already over at exactly 1.0, so the end is exclusive. A loop reports the position
// within the current round: 7.5 s is seven whole rounds plus 0.5 s.
INSTANTIATE_TEST_SUITE_P(Audio, AudioSourceLoop,
                         ::testing::Values(LoopCase{false, 0.25, true, 0.25f}, LoopCase{false, 0.999, true, 0.999f},
                                           LoopCase{false, 1.0, false, 0.0f}, LoopCase{false, 7.5, false, 0.0f},
                                           LoopCase{true, 1.25, true, 0.25f}, LoopCase{true, 7.5, true, 0.5f}));

TEST_F(AudioSourceTest, StopEndsALoop) {
    AudioSource* s = Source(Ramp(1.0), 1, 1, true);
    s->Play();
    // This falls in the fourth round, where a running loop would report about 0.2, so the 0 read
    // below can only come from Stop.
    clock = 3.2;
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->time(), 0.0f);
}

// Expected values for a 1 s clip of 1000 frames. Both follow from the clamped pitch: frames is
// 1000 / pitch and lastsSeconds is 1 / pitch, so pitch 2 gives 500 frames and 0.5 s.
struct PitchCase {
    float pitch;
    size_t frames;  // of a 1000-frame clip
    double lastsSeconds;
};

class AudioSourcePitch : public AudioWorld, public ::testing::WithParamInterface<PitchCase> {};

// Pitch shows up as a clip of another length in the backend: the voice's data is resampled and
// then played at the ordinary speed.
TEST_P(AudioSourcePitch, PitchChangesLengthAndDuration) {
    const PitchCase c = GetParam();
    AudioSource* s = Source(Ramp(1.0), 1, c.pitch);
    s->Play();
    ASSERT_TRUE(backend->Data(s->voice()));
    EXPECT_EQ(backend->Data(s->voice())->frames(), c.frames);
    // Readings 10 ms before and after the end pin the duration down. At pitch 2 the first is at
    // 0.49 s, where the position in the clip is 0.49 * 2 = 0.98.
    clock = c.lastsSeconds - 0.01;
    EXPECT_TRUE(s->isPlaying());
    // The position counts in the clip's own seconds, so it runs pitch times faster.
    EXPECT_NEAR(s->time(), (c.lastsSeconds - 0.01) * SanitizePitch(c.pitch), 1e-3);
    clock = c.lastsSeconds + 0.01;
    EXPECT_FALSE(s->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioSourcePitch,
                         ::testing::Values(PitchCase{2.0f, 500, 0.5}, PitchCase{0.5f, 2000, 2.0},
                                           PitchCase{1.0f, 1000, 1.0},
                                           // out of range: clamped to 10 and to 0.1
                                           PitchCase{50.0f, 100, 0.1}, PitchCase{0.0f, 10000, 10.0}));

// Replaying with the same clip and pitch must hand the backend the very same resampled object,
// which is why addresses are compared and not contents.
TEST_F(AudioSourceTest, ResampledOnceAndSharedWhileClipAndPitchStay) {
    auto clip = Ramp(1.0);
    AudioSource* s = Source(clip, 1, 2.0f);
    s->Play();
    const AudioClip* first = backend->Data(s->voice()).get();
    s->Play();
    EXPECT_EQ(backend->Data(s->voice()).get(), first);

    // Every second sample of the ramp at pitch 2.
    const auto& out = backend->Data(s->voice())->samples();
    EXPECT_FLOAT_EQ(out[10], clip->samples()[20]);
    // Frame 499 is the last of the 500 resampled frames. It reads clip frame 998, whose ramp value
    // is 0.998, so the tail is covered as well as the middle.
    EXPECT_FLOAT_EQ(out[499], clip->samples()[998]);

    s->pitch = 1.0f;
    s->Play();
    EXPECT_EQ(backend->Data(s->voice()), clip);  // pitch 1 plays the clip itself
}

TEST_F(AudioSourceTest, NoClipOrEmptyClipPlaysNothing) {
    AudioSource* none = Source(nullptr);
    none->Play();
    // This clip exists but holds no samples, so checking the pointer for null is not enough to
    // make Play do nothing.
    AudioSource* empty = Source(std::make_shared<const AudioClip>("empty", 8000, 1, std::vector<float>{}));
    empty->Play();
    EXPECT_FALSE(none->isPlaying());
    EXPECT_FALSE(empty->isPlaying());
    EXPECT_EQ(backend->PlayingCount(), 0);
}

// The sound loops and the clock never moves, so it cannot end by itself and each silence here
// comes from the object's state.
TEST_F(AudioSourceTest, DeactivatingTheObjectStopsItsSoundAndInactiveSourcesStaySilent) {
    AudioSource* s = Source(Ramp(5.0), 1, 1, true);
    s->Play();
    object->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    object->SetActive(true);
    s->Play();
    EXPECT_TRUE(s->isPlaying());

    s->enabled = false;
    s->Play();  // restarting a disabled source is refused; it keeps what it had
    // The two counted plays are the first one and the one after reactivation. The calls made while
    // the object was inactive and while the source was disabled never reached the voice.
    EXPECT_EQ(backend->PlayCount(s->voice()), 2);
}

TEST_F(AudioSourceTest, DestroyedSourceGivesItsVoiceBack) {
    AudioSource* s = Source(Ramp(5.0), 1, 1, true);
    s->Play();
    ASSERT_EQ(backend->VoiceCount(), 1);
    // The counts are read only after a frame has run, so the test does not demand that Destroy
    // frees the voice at once. From here on it asks the backend alone, since s and object may be
    // gone.
    world->Destroy(object);
    world->Frame(0.016f);
    EXPECT_EQ(backend->VoiceCount(), 0);
    EXPECT_EQ(backend->PlayingCount(), 0);
}

TEST_F(AudioSourceTest, PauseAllHoldsEverySoundWhereItWas) {
    AudioSource* s = Source(Ramp(1.0));
    s->Play();
    clock = 0.2;
    audio::PauseAll();
    // Far past the end of a 1 s clip, so a sound that went on counting during the pause would be
    // over by now.
    clock = 50;
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.2, 1e-6);
    audio::ResumeAll();
    // Only time outside the pause counts: 0.2 before it plus 0.3 after it gives 0.5. At 50.85 the
    // sum is 1.05, past the end of the clip.
    clock = 50.3;
    EXPECT_NEAR(s->time(), 0.5, 1e-6);
    clock = 50.85;
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, VolumeFieldChangesReachThePlayingVoiceNextFrame) {
    AudioSource* s = Source(Ramp(5.0), 0.8f);
    s->Play();
    EXPECT_FLOAT_EQ(backend->Gain(s->voice()), 0.8f);
    s->volume = 0.25f;
    // volume is a plain field, so the voice learns of a change when the world runs a frame. The
    // 0.016 passed here does not move `clock`, which is what the backend reads, so the sound stays
    // at its start.
    world->Frame(0.016f);
    EXPECT_FLOAT_EQ(backend->Gain(s->voice()), 0.25f);
    s->volume = 7;  // clamped
    world->Frame(0.016f);
    EXPECT_FLOAT_EQ(backend->Gain(s->voice()), 1.0f);
}

TEST_F(AudioSourceTest, SwitchingBackendMovesSourcesToTheNewOne) {
    AudioSource* s = Source(Ramp(5.0));
    s->Play();
    auto fresh = std::make_unique<SilentAudioBackend>([this] { return clock; });
    // The raw pointer has to be taken before the move hands ownership to the audio system.
    SilentAudioBackend* next = fresh.get();
    audio::SetBackend(std::move(fresh));
    // The fixture's pointer must follow the switch, as it still names the replaced backend.
    backend = next;
    EXPECT_FALSE(s->isPlaying());  // the old device's sound is gone
    // The source last played on a voice of the old backend, so this Play has to obtain one from
    // the new backend.
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(next->PlayingCount(), 1);
}

// --- routing through mixers ---------------------------------------------------------------

TEST_F(AudioSourceTest, GainIsSourceVolumeTimesGroupAndParents) {
    AudioMixer mixer("Routing");
    // -6.0206 dB is a factor of 0.5, since 10^(-6.0206 / 20) = 0.5. Two such groups in a chain
    // give 0.25, and with the source volume of 0.8 the voice gets 0.2.
    AudioMixerGroup& top = mixer.AddGroup("Master", nullptr, -6.0206f);
    AudioMixerGroup& fx = mixer.AddGroup("Fx", &top, -6.0206f);
    mixer.ExposeVolume("top", top);
    AudioSource* s = Source(Ramp(5.0), 0.8f);
    s->outputAudioMixerGroup = &fx;
    s->Play();
    EXPECT_NEAR(backend->Gain(s->voice()), 0.8 * 0.25, 1e-4);

    // A parameter change reaches a playing sound at once, without a frame.
    ASSERT_TRUE(mixer.SetFloat("top", 0));
    EXPECT_NEAR(backend->Gain(s->voice()), 0.8 * 0.5, 1e-4);
    // By the decibel formula -80 would still leave a factor of 0.0001. The exact comparison with 0
    // requires the bottom of the range to be true silence.
    ASSERT_TRUE(mixer.SetFloat("top", -80));
    EXPECT_EQ(backend->Gain(s->voice()), 0.0f);
    s->outputAudioMixerGroup = nullptr;  // the source is released before the local mixer
}

TEST_F(AudioSourceTest, EffectsSliderLeavesMusicAloneAndBack) {
    // These are the project's own settings, so the mixer, group and parameter names used below
    // must match audio.json; renaming one there breaks this test.
    audio::LoadMixersOnce(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/config/audio.json");
    AudioMixer* music = audio::FindMixer("MusicMixer");
    AudioMixer* effects = audio::FindMixer("EffectsMixer");
    ASSERT_TRUE(music && effects);

    AudioSource* theme = Source(Ramp(5.0), 0.5f, 1, true);
    theme->outputAudioMixerGroup = audio::FindMixerGroup("MusicMixer/Music");
    AudioSource* click = Source(Ramp(5.0), 1.0f);
    click->outputAudioMixerGroup = audio::FindMixerGroup("EffectsMixer/Effects");
    ASSERT_TRUE(theme->outputAudioMixerGroup && click->outputAudioMixerGroup);
    theme->Play();
    click->Play();

    // Both gains read 0.5 after this for different reasons: click's full volume is halved by its
    // mixer, while theme's 0.5 is its own volume, untouched.
    ASSERT_TRUE(effects->SetFloat("soundsvolume", -6.0206f));
    EXPECT_NEAR(backend->Gain(click->voice()), 0.5, 1e-4);
    EXPECT_FLOAT_EQ(backend->Gain(theme->voice()), 0.5f);

    ASSERT_TRUE(music->SetFloat("volume_", -80));
    EXPECT_EQ(backend->Gain(theme->voice()), 0.0f);
    EXPECT_NEAR(backend->Gain(click->voice()), 0.5, 1e-4);

    // Each mixer knows only its own parameter.
    EXPECT_FALSE(music->SetFloat("soundsvolume", 0));
    EXPECT_FALSE(effects->SetFloat("volume_", 0));
    // A refused SetFloat must change nothing. Had the 0 dB been applied, click would be back at
    // 1.0 and theme at 0.5.
    EXPECT_NEAR(backend->Gain(click->voice()), 0.5, 1e-4);
    EXPECT_EQ(backend->Gain(theme->voice()), 0.0f);
}

}  // namespace
