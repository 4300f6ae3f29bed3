// Synthesis core of soundgen: parameter parsing, rendering and WAV encoding.
// Kept free of any I/O so the build tool and the tests share exactly the same code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

// A bad parameter file. `field()` is the JSON path of the offending value,
// e.g. "layers[1].envelope.attack" (empty when the text is not valid JSON).
class ParamError : public std::runtime_error {
public:
    ParamError(std::string field, const std::string& message);
    const std::string& field() const { return field_; }

private:
    std::string field_;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class Curve { Linear, Exp };

// A value that moves from `from` to `to` over `time` seconds (or the voice's whole
// length when `time` is not set) and then holds.
struct Sweep {
    double from = 0.0;
    double to = 0.0;
    Curve curve = Curve::Exp;
    std::optional<double> time;

    double at(double t, double voiceLength) const;
};

struct Envelope {
    double attack = 0.005;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.01;
    Curve curve = Curve::Linear; // shape of the decay and release segments

    // Level in [0, 1] at time t for a voice whose key is held for `gate` seconds.
    double level(double t, double gate) const;
};

struct Vibrato {
    double rate = 0.0;  // Hz
    double depth = 0.0; // semitones, peak deviation
    double delay = 0.0; // seconds over which the vibrato grows to full depth
};

struct Voice {
    Wave wave = Wave::Sine;
    std::optional<Sweep> freq; // for noise: sample-and-hold rate (none = white noise)
    double duty = 0.5;         // square only
    double volume = 1.0;
    Envelope envelope;
    std::optional<Sweep> lowpass;
    std::optional<Sweep> highpass;
    double resonance = 0.707; // filter Q
    Vibrato vibrato;
};

// One voice placed at a fixed time.
struct Layer {
    Voice voice;
    double start = 0.0;
    double duration = 0.0; // including the release
};

struct Note {
    double beat = 0.0;  // start, in beats from the sound's start
    double beats = 1.0; // length
    double velocity = 1.0;
    // Empty: a rest. nullopt entry: a hit at the voice's own frequency ("x").
    std::vector<std::optional<double>> pitches;
};

// A voice played as a note sequence at the sound's tempo.
struct Track {
    std::string name;
    Voice voice;
    double gate = 0.9; // fraction of a note's length that the key is held
    double lengthBeats = 0.0;
    std::vector<Note> notes; // repeats already expanded
};

struct Sound {
    int sampleRate = 44100;
    double duration = 0.0; // resolved: given or derived from layers/tracks
    bool loop = false;
    std::uint64_t seed = 1;
    double peakDb = -1.0;
    double fadeIn = 0.002;
    double fadeOut = 0.01;
    double tempo = 120.0;
    std::vector<Layer> layers;
    std::vector<Track> tracks;

    std::size_t sampleCount() const;
};

// Throws ParamError for malformed JSON or bad fields.
Sound parseSound(std::string_view jsonText);

// Frequency in Hz of a note name ("A4", "C#5", "Bb3") or nullopt when it is not one.
std::optional<double> noteFrequency(std::string_view name);

// Renders, applies boundary fades (or wraps tails for loops) and normalises to peakDb.
std::vector<std::int16_t> render(const Sound& sound);

// 16-bit PCM mono RIFF/WAVE file bytes.
std::vector<std::uint8_t> encodeWav(std::span<const std::int16_t> samples, int sampleRate);

// parseSound + render + encodeWav.
std::vector<std::uint8_t> synthesise(std::string_view jsonText);

} // namespace soundgen
