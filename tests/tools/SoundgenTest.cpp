/*
 * Renders small JSON sound descriptions through soundgen and checks the result as WAV bytes or as
 * 16-bit samples. The helpers at the top read header fields out of the byte vector and measure
 * peaks and sample-to-sample jumps, and the tests compare those with limits worked out from the
 * JSON. Bad input is checked through the field path or line number carried by ParamError. The last
 * test runs the game's own sound files through the same parse and render steps, so it depends on
 * the source tree being readable.
 */
#include "soundgen/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using soundgen::ParamError;

// Builds the number from the highest byte down, because WAV fields are little-endian: bytes 44 AC
// (hex) give 0xAC44 = 44100. At most four bytes fit the result, and at() throws if the field runs
// past the end of the vector.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// The iterators are not bounds-checked, so the caller must know that at + 4 lies within the
// vector. The header test ensures this by asserting 44 bytes first; its last tag ends at byte 40.
std::string tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

std::vector<std::int16_t> renderText(const std::string& json) { return soundgen::render(soundgen::parseSound(json)); }

// Each sample is widened to int before abs, since 32768, the magnitude of the lowest 16-bit value,
// does not fit in 16 bits. Empty input gives 0.
int peakOf(const std::vector<std::int16_t>& pcm) {
    int peak = 0;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// Full scale is 32767, so a peak of about 29204 gives -1 dB. The 0.05 dB tolerance used by the
// tests lets the peak differ by roughly 168 steps either way. A peak of 0 gives minus infinity,
// which fails those checks.
double dbfs(int peak) { return 20.0 * std::log10(peak / 32767.0); }

// Largest jump between neighbouring samples; for a loop the end-to-start pair counts too.
int maxStep(const std::vector<std::int16_t>& pcm, bool wrap) {
    // The subtraction is done in int, so even a jump from -32768 to 32767 does not overflow. With
    // wrap set, pcm must not be empty, because front and back are read.
    int step = 0;
    for (std::size_t i = 1; i < pcm.size(); ++i) step = std::max(step, std::abs(pcm[i] - pcm[i - 1]));
    if (wrap) step = std::max(step, std::abs(pcm.front() - pcm.back()));
    return step;
}

// The sample count is written out by hand for each case instead of being computed, so an error in
// the length rules cannot cancel itself out in the test.
struct HeaderCase {
    const char* what;
    const char* json;
    int sampleRate;
    std::size_t samples;
};

TEST(Soundgen, WavHeaderDescribesMonoPcmOfTheSoundsLength) {
    // The lengths follow from the JSON: 0.1234 s * 44100 = 5441.94, which must come out as 5442.
    // Ten beats at 150 per minute last 4 s, and the loop's release adds nothing. In the jingle a
    // beat is 0.5 s, so the note sounds for 0.25 s plus 0.1 s release, 0.35 s or 15435 samples;
    // the closing rest does not count. The layers end at 0.25 + 0.05 = 0.3 s.
    const HeaderCase cases[] = {
        {"fixed duration, fractional sample count", R"({"duration": 0.1234, "layers": [{"wave": "sine", "freq": 440}]})",
         44100, 5442},
        {"other sample rate", R"({"sampleRate": 22050, "duration": 0.5, "layers": [{"wave": "noise"}]})", 22050, 11025},
        {"loop lasts exactly its beats", R"({"loop": true, "tempo": 150,
            "tracks": [{"wave": "sine", "envelope": {"release": 0.5}, "notes": [["A4", 4], ["C5", 6]]}]})",
         44100, 176400},
        {"jingle lasts until its last note has rung out", R"({"tempo": 120,
            "tracks": [{"wave": "sine", "gate": 0.5, "envelope": {"release": 0.1}, "notes": [["A4", 1], ["-", 1]]}]})",
         44100, 15435},
        {"layers set the length", R"({"layers": [{"wave": "sine", "freq": 300, "duration": 0.2},
            {"wave": "noise", "start": 0.25, "duration": 0.05}]})",
         44100, 13230},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wav = soundgen::synthesise(c.json);
        // ASSERT rather than EXPECT: the reads below need a full 44-byte header, so a short result
        // has to end the test here.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(tag(wav, 0), "RIFF");
        // The RIFF size leaves out its own tag and size field, 8 bytes. For 5442 samples that is
        // 10884 data bytes, 10928 in the file and 10920 here.
        EXPECT_EQ(le(wav, 4, 4), wav.size() - 8);
        EXPECT_EQ(tag(wav, 8), "WAVE");
        EXPECT_EQ(tag(wav, 12), "fmt ");
        EXPECT_EQ(le(wav, 16, 4), 16u);                          // fmt chunk size
        EXPECT_EQ(le(wav, 20, 2), 1u);                           // PCM
        EXPECT_EQ(le(wav, 22, 2), 1u);                           // mono
        EXPECT_EQ(le(wav, 24, 4), static_cast<unsigned>(c.sampleRate));
        EXPECT_EQ(le(wav, 28, 4), static_cast<unsigned>(c.sampleRate) * 2); // byte rate
        EXPECT_EQ(le(wav, 32, 2), 2u);                           // block align
        EXPECT_EQ(le(wav, 34, 2), 16u);                          // bits per sample
        EXPECT_EQ(tag(wav, 36), "data");
        EXPECT_EQ(le(wav, 40, 4), c.samples * 2);
        EXPECT_EQ(wav.size(), 44 + c.samples * 2);
    }
}

TEST(Soundgen, SameParametersGiveIdenticalBytesAndTheSeedPicksTheNoise) {
    const std::string noisy = R"({"duration": 0.3, "seed": 7, "tempo": 200,
        "layers": [{"wave": "noise", "lowpass": {"from": 4000, "to": 200}},
                   {"wave": "noise", "freq": {"from": 300, "to": 50}, "volume": 0.5}],
        "tracks": [{"wave": "noise", "highpass": 5000, "notes": [["x", 0.5], ["x", 0.5]]}]})";
    std::string reseeded = noisy;
    // The nine characters replaced are the quoted key, colon, space and digit. If the text above
    // is reworded so that find fails, replace throws std::out_of_range instead of quietly
    // comparing two equal seeds.
    reseeded.replace(reseeded.find("\"seed\": 7"), 9, "\"seed\": 8");

    const auto first = soundgen::synthesise(noisy);
    const auto other = soundgen::synthesise(reseeded);
    const auto again = soundgen::synthesise(noisy); // after another render: no shared generator state
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    // Two equal noise voices must not share one noise stream, or they would merely add up to
    // one louder voice (and normalise back to exactly the single one).
    const auto one = renderText(R"({"duration": 0.1, "layers": [{"wave": "noise"}]})");
    const auto two = renderText(R"({"duration": 0.1, "layers": [{"wave": "noise"}, {"wave": "noise"}]})");
    EXPECT_NE(one, two);
}

// The field is the full path expected in the error, with indices counted from zero.
struct BadCase {
    const char* json;
    const char* field;
};

TEST(Soundgen, BadParameterFileNamesTheField) {
    // For notes the path goes down to the wrong element: notes[1][0] is the pitch of the second
    // note, notes[0][1] the length of the first, and notes[0][0][1] the second name in a chord. A
    // missing field is named as if it were there, such as layers[0].freq.from. The release case
    // fails because 0.5 s does not fit in a 0.1 s sound.
    const BadCase cases[] = {
        {R"({"duration": 0.1, "layers": [{"wave": "sine", "freq": 440}, {"wave": "sqare", "freq": 440}]})",
         "layers[1].wave"},
        {R"({"duration": 0.1, "layers": [{"wave": "sine", "freq": 440, "envelope": {"atack": 0.1}}]})",
         "layers[0].envelope.atack"},
        {R"({"duration": 0.1, "layers": [{"wave": "saw", "freq": 440, "volume": -1}]})", "layers[0].volume"},
        {R"({"duration": "long", "layers": [{"wave": "noise"}]})", "duration"},
        {R"({"duration": 0.1, "layers": [{"wave": "triangle"}]})", "layers[0].freq"},
        {R"({"duration": 0.1, "layers": [{"wave": "sine", "freq": {"to": 200}}]})", "layers[0].freq.from"},
        {R"({"duration": 0.1, "layers": [{"wave": "sine", "freq": 99999}]})", "layers[0].freq"},
        {R"({"duration": 0.1, "layers": [{"wave": "sine", "freq": 440, "envelope": {"release": 0.5}}]})",
         "layers[0].envelope.release"},
        {R"({"tracks": [{"wave": "sine", "notes": [["A4", 1], ["H4", 1]]}]})", "tracks[0].notes[1][0]"},
        {R"({"tracks": [{"wave": "sine", "notes": [[["C4", "E#"], 1]]}]})", "tracks[0].notes[0][0][1]"},
        {R"({"tracks": [{"wave": "sine", "notes": [["C4", 0]]}]})", "tracks[0].notes[0][1]"},
        {R"({"tracks": [{"wave": "sine", "notes": [["x", 1]]}]})", "tracks[0].notes[0][0]"},
        {R"({"tracks": [{"wave": "sine", "notes": []}]})", "tracks[0].notes"},
        {R"({"duration": 1})", "layers"},
        {R"({"layers": [{"wave": "noise"}]})", "layers[0].duration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Caught by hand because the test needs the exception itself. The path must be in field()
        // and also in the message, which is what a person editing the file reads.
        try {
            soundgen::synthesise(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const ParamError& e) {
            EXPECT_EQ(e.field(), c.field) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

TEST(Soundgen, MalformedJsonReportsWhereItBroke) {
    try {
        soundgen::parseSound("{\n  \"duration\": 0.1,\n  \"layers\": [\n}");
        ADD_FAILURE() << "accepted";
    } catch (const ParamError& e) {
        EXPECT_NE(std::string(e.what()).find("line 4"), std::string::npos) << e.what();
    }
}

TEST(Soundgen, NoteNamesAndMidiNumbersFollowEqualTemperament) {
    const std::pair<const char*, double> names[] = {
        {"A4", 440.0}, {"A0", 27.5}, {"C4", 261.6256}, {"B3", 246.9417}, {"C#5", 554.3653}, {"Bb3", 233.0819},
        {"C-1", 8.1758}};
    for (const auto& [name, hz] : names) EXPECT_NEAR(*soundgen::noteFrequency(name), hz, 1e-3) << name;
    // Refused are a letter outside A to G, a missing octave, lower case, a sharp without an
    // octave, a two-digit octave and trailing characters.
    for (const char* bad : {"H4", "A", "a4", "A#", "A10", "C4x"}) EXPECT_FALSE(soundgen::noteFrequency(bad)) << bad;

    // A MIDI number plays the same note as its name.
    const auto byName = renderText(R"({"tracks": [{"wave": "square", "notes": [["C#5", 1]]}]})");
    const auto byNumber = renderText(R"({"tracks": [{"wave": "square", "notes": [[73, 1]]}]})");
    EXPECT_EQ(byName, byNumber);
}

TEST(Soundgen, EffectIsNormalisedAndFadesInsteadOfClicking) {
    // A square at full level from the first sample that is still sounding when the
    // sound ends: played as written it would click at both ends.
    const auto square = renderText(R"({"duration": 0.3, "layers": [
        {"wave": "square", "freq": 200, "duration": 0.5, "envelope": {"attack": 0}}]})");
    const int peak = peakOf(square);
    EXPECT_NEAR(dbfs(peak), -1.0, 0.05);
    EXPECT_LE(std::abs(square.front()), peak / 100);
    EXPECT_LE(std::abs(square.back()), peak / 100);
    // The last five samples must all be low, so silencing just the final sample would not pass;
    // the end has to be a ramp.
    EXPECT_LE(peakOf(std::vector<std::int16_t>(square.end() - 5, square.end())), peak / 20);

    // A sine cut off mid-cycle with no release must still ramp down, not jump.
    const auto sine = renderText(R"({"duration": 0.3, "layers": [
        {"wave": "sine", "freq": 220, "duration": 0.1037, "start": 0.1, "envelope": {"attack": 0, "release": 0}}]})");
    // A sine's steepest step is 2*pi*f/rate times its peak, here about 915. The layer stops after
    // 0.1037 * 220 = 22.8 cycles, well away from a zero crossing, so a hard cut would jump by many
    // times the 1831 allowed.
    const double sineSlope = 2.0 * std::numbers::pi * 220.0 / 44100.0 * peakOf(sine);
    EXPECT_LE(maxStep(sine, false), 2.0 * sineSlope);
}

TEST(Soundgen, LoopCarriesRingingNotesAcrossItsJoin) {
    // The only note sits at the very end and rings on for half a second: that tail
    // must continue at the start, or the loop would click at every repeat.
    const auto pcm = renderText(R"({"loop": true, "tempo": 120,
        "tracks": [{"wave": "sine", "gate": 0.9, "envelope": {"release": 0.5}, "notes": [["-", 3], ["A2", 1]]}]})");
    // Four beats of 0.5 s make 2 s. The note starts at 1.5 s, is held for 0.45 s and rings until
    // 2.45 s, so 0.45 s of it belongs at the start of the loop.
    ASSERT_EQ(pcm.size(), 88200u);
    const int peak = peakOf(pcm);
    // A cycle of A2 at 110 Hz takes about 401 samples, so 441 samples hold a whole cycle and the
    // peak does not depend on the phase at the join.
    const int head = peakOf(std::vector<std::int16_t>(pcm.begin(), pcm.begin() + 441)); // first 10 ms
    EXPECT_GT(head, peak / 4);
    const double slope = 2.0 * std::numbers::pi * 110.0 / 44100.0 * peak;
    EXPECT_LE(maxStep(pcm, true), 1.5 * slope);
}

// A file that cannot be opened gives an empty string, which the caller turns into a test failure.
std::string readAsset(const std::string& name) {
    std::ifstream in(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/sounds/" + name + ".json", std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SoundAssets, EveryGameSoundRendersCleanly) {
    const char* names[] = {"Theme",        "ButtonPress",     "PlayerDash",   "ShieldRegen",   "PlayerDamage",
                           "PickupSound",  "EnemySpawnSound", "RoomFinished", "BombExplosion", "SniperShot"};
    // Copying each name into a std::string makes the comparison with "Theme" below compare text,
    // not pointers.
    for (const std::string name : names) {
        SCOPED_TRACE(name);
        const std::string text = readAsset(name);
        ASSERT_FALSE(text.empty()) << "missing parameter file";
        soundgen::Sound sound;
        ASSERT_NO_THROW(sound = soundgen::parseSound(text));
        const auto pcm = soundgen::render(sound);
        EXPECT_EQ(sound.sampleRate, 44100);
        EXPECT_NEAR(dbfs(peakOf(pcm)), -1.0, 0.05);
        if (name == "Theme") {
            EXPECT_TRUE(sound.loop);
            EXPECT_GE(sound.duration, 8.0);
            EXPECT_LE(sound.duration, 16.0);
            // The join must be no rougher than an ordinary step inside the tune.
            std::vector<int> steps;
            for (std::size_t i = 1; i < pcm.size(); ++i) steps.push_back(std::abs(pcm[i] - pcm[i - 1]));
            // nth_element puts at this index the value a full sort would put there, so about nine
            // tenths of the steps are no larger. The loop's join must not exceed that value.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 9 / 10, steps.end());
            EXPECT_LE(std::abs(pcm.front() - pcm.back()), steps[steps.size() * 9 / 10]);
        } else {
            EXPECT_FALSE(sound.loop);
            EXPECT_LE(sound.duration, 3.0);
            // 330 is about one percent of full scale, so an effect has to begin and end close to
            // silence.
            EXPECT_LE(std::abs(pcm.front()), 330);
            EXPECT_LE(std::abs(pcm.back()), 330);
        }
    }
}

} // namespace
