/*
 * Turns a JSON description of a sound into the bytes of a 16-bit mono WAV. synthesise runs the
 * three stages in order: parseSound, render and encodeWav. Parsing checks types and ranges, stops
 * at the first problem with a ParamError naming the field, and fills in derived lengths, so the
 * rendering code relies on those limits instead of testing them again. render adds each layer and
 * each pitch of each note into one buffer of doubles through renderVoice, then applies fades and
 * scales the result to the wanted peak. Noise seeds come from the sound's seed and the voice's
 * position, so the same input gives the same noise.
 */
#include "Synth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>

namespace soundgen {

// The base class is built before field_, so the message can still read field; the move happens
// afterwards.
ParamError::ParamError(std::string field, const std::string& message)
    : std::runtime_error(field.empty() ? message : field + ": " + message), field_(std::move(field)) {}

namespace {

using json = nlohmann::json;

// Instant onsets and cut-offs click; every voice ramps for at least this long.
constexpr double kMinRamp = 0.001;
// Limits the time fields and also the total length, given or derived, which bounds the mix buffer:
// 60 s at 192000 Hz is 11,520,000 samples. The error for a derived length spells out 60 s itself,
// so it has to change along with this.
constexpr double kMaxSeconds = 60.0;
// Must stay above zero: exponential sweeps and the note ratio in renderVoice both divide by a
// sweep's starting frequency.
constexpr double kMinHz = 1.0;
constexpr double kMaxHz = 20000.0;

// Being noreturn lets parsers such as parseCurve end in a call to it without a return value.
[[noreturn]] void fail(const std::string& path, const std::string& message) {
    throw ParamError(path, message);
}

// Builds the path shown in errors: "layers[0]" and "freq" give "layers[0].freq", while an empty
// path, the top level, gives just "freq".
std::string member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string element(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

void requireObject(const json& j, const std::string& path) {
    if (!j.is_object()) fail(path.empty() ? "(top level)" : path, "must be an object");
}

// Unknown keys are almost always typos ("atack"); silently ignoring them would
// produce a sound that is subtly not what the author wrote.
void checkKeys(const json& j, const std::string& path, std::initializer_list<std::string_view> allowed,
               std::span<const std::string_view> moreAllowed = {}) {
    for (const auto& [key, value] : j.items()) {
        // Accepted in each object checked here, so a description can carry notes that have no
        // effect on the sound.
        if (key == "comment") continue;
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
        if (std::find(moreAllowed.begin(), moreAllowed.end(), key) != moreAllowed.end()) continue;
        std::string list;
        for (auto a : moreAllowed) list += std::string(a) + ", ";
        for (auto a : allowed) list += std::string(a) + ", ";
        fail(member(path, key), "unknown field (expected one of: " + list + "comment)");
    }
}

double toNumber(const json& v, const std::string& path, double lo, double hi) {
    if (!v.is_number()) fail(path, "must be a number");
    const double d = v.get<double>();
    // Both limits are inclusive. The isfinite test is needed because NaN would pass both
    // comparisons.
    if (!std::isfinite(d) || d < lo || d > hi)
        fail(path, "must be between " + num(lo) + " and " + num(hi) + ", got " + num(d));
    return d;
}

double optNumber(const json& obj, const std::string& path, std::string_view key, double def, double lo,
                 double hi) {
    auto it = obj.find(key);
    // The default is returned without a range check, so a caller can use a value outside the range
    // to mean "not given", as parseLayer does with a duration of 0.
    return it == obj.end() ? def : toNumber(*it, member(path, key), lo, hi);
}

long long toInteger(const json& v, const std::string& path, long long lo, long long hi) {
    // A number written with a fraction part is refused even when it is whole, such as 3.0.
    if (!v.is_number_integer()) fail(path, "must be a whole number");
    const long long i = v.get<long long>();
    if (i < lo || i > hi)
        fail(path, "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", got " +
                       std::to_string(i));
    return i;
}

std::string toString(const json& v, const std::string& path) {
    if (!v.is_string()) fail(path, "must be a string");
    return v.get<std::string>();
}

Curve parseCurve(const json& v, const std::string& path) {
    const std::string s = toString(v, path);
    if (s == "linear") return Curve::Linear;
    if (s == "exp") return Curve::Exp;
    fail(path, "unknown curve '" + s + "' (expected linear or exp)");
}

Wave parseWave(const json& v, const std::string& path) {
    const std::string s = toString(v, path);
    if (s == "sine") return Wave::Sine;
    if (s == "square") return Wave::Square;
    if (s == "saw") return Wave::Saw;
    if (s == "triangle") return Wave::Triangle;
    if (s == "noise") return Wave::Noise;
    fail(path, "unknown wave '" + s + "' (expected sine, square, saw, triangle or noise)");
}

// Accepts a plain number as a constant, or an object that moves from one value to another. The
// limits apply to both ends, and callers pass a lower limit above zero because the exponential
// form of Sweep::at divides by the start value.
Sweep parseSweep(const json& v, const std::string& path, double lo, double hi) {
    Sweep s;
    if (v.is_number()) {
        s.from = s.to = toNumber(v, path, lo, hi);
        return s;
    }
    if (!v.is_object()) fail(path, "must be a number or an object {from, to, curve, time}");
    checkKeys(v, path, {"from", "to", "curve", "time"});
    if (!v.contains("from")) fail(member(path, "from"), "required");
    s.from = toNumber(v["from"], member(path, "from"), lo, hi);
    // Without "to" the value stays at "from", so the object then behaves like a plain number.
    s.to = v.contains("to") ? toNumber(v["to"], member(path, "to"), lo, hi) : s.from;
    if (v.contains("curve")) s.curve = parseCurve(v["curve"], member(path, "curve"));
    // When left out, time stays empty and the sweep stretches over the whole voice.
    if (v.contains("time")) s.time = toNumber(v["time"], member(path, "time"), 0.0001, kMaxSeconds);
    return s;
}

Envelope parseEnvelope(const json& v, const std::string& path) {
    requireObject(v, path);
    checkKeys(v, path, {"attack", "decay", "sustain", "release", "curve"});
    Envelope e;
    // Zero is accepted for the attack and release here; renderVoice raises both to kMinRamp when
    // it plays the voice.
    e.attack = optNumber(v, path, "attack", e.attack, 0.0, kMaxSeconds);
    e.decay = optNumber(v, path, "decay", e.decay, 0.0, kMaxSeconds);
    e.sustain = optNumber(v, path, "sustain", e.sustain, 0.0, 1.0);
    e.release = optNumber(v, path, "release", e.release, 0.0, kMaxSeconds);
    if (v.contains("curve")) e.curve = parseCurve(v["curve"], member(path, "curve"));
    return e;
}

Vibrato parseVibrato(const json& v, const std::string& path) {
    requireObject(v, path);
    checkKeys(v, path, {"rate", "depth", "delay"});
    Vibrato vib;
    // These defaults apply when a vibrato object is present but leaves fields out, so an empty
    // object still gives 5 swings a second. Depth is in semitones either way.
    vib.rate = optNumber(v, path, "rate", 5.0, 0.0, 100.0);
    vib.depth = optNumber(v, path, "depth", 0.2, 0.0, 24.0);
    vib.delay = optNumber(v, path, "delay", 0.0, 0.0, kMaxSeconds);
    return vib;
}

// Fields shared by layers and tracks. A new one must be added here as well as read in parseVoice,
// or checkKeys rejects it. The size must match the list: with too few names the array would end in
// an empty one, which would then pass as a field.
constexpr std::array<std::string_view, 9> kVoiceKeys{"wave",     "freq",     "duty",      "volume", "envelope",
                                                     "lowpass", "highpass", "resonance", "vibrato"};

// Relies on the caller having run checkKeys with kVoiceKeys. A missing freq is not an error here,
// because a track can take its pitches from notes and noise can do without one; parseLayer adds
// the stricter rule for layers.
void parseVoice(const json& v, const std::string& path, Voice& voice) {
    if (!v.contains("wave")) fail(member(path, "wave"), "required");
    voice.wave = parseWave(v["wave"], member(path, "wave"));
    if (v.contains("freq")) voice.freq = parseSweep(v["freq"], member(path, "freq"), kMinHz, kMaxHz);
    // Keeping away from 0 and 1 leaves both halves of the pulse some width.
    voice.duty = optNumber(v, path, "duty", voice.duty, 0.01, 0.99);
    voice.volume = optNumber(v, path, "volume", voice.volume, 0.0, 4.0);
    if (v.contains("envelope")) voice.envelope = parseEnvelope(v["envelope"], member(path, "envelope"));
    if (v.contains("lowpass"))
        voice.lowpass = parseSweep(v["lowpass"], member(path, "lowpass"), 10.0, kMaxHz);
    if (v.contains("highpass"))
        voice.highpass = parseSweep(v["highpass"], member(path, "highpass"), 10.0, kMaxHz);
    // The filter divides by this value, so the lower limit must stay above zero.
    voice.resonance = optNumber(v, path, "resonance", voice.resonance, 0.3, 20.0);
    if (v.contains("vibrato")) voice.vibrato = parseVibrato(v["vibrato"], member(path, "vibrato"));
}

Layer parseLayer(const json& v, const std::string& path) {
    requireObject(v, path);
    checkKeys(v, path, {"start", "duration"}, kVoiceKeys);
    Layer layer;
    parseVoice(v, path, layer.voice);
    // A layer has no notes to supply a pitch, so waves other than noise need their own freq.
    if (layer.voice.wave != Wave::Noise && !layer.voice.freq) fail(member(path, "freq"), "required for this wave");
    layer.start = optNumber(v, path, "start", 0.0, 0.0, kMaxSeconds);
    // An explicit 0 is below the limit, so 0 can only mean the field was absent. parseSound
    // replaces it before the sound reaches render.
    layer.duration = optNumber(v, path, "duration", 0.0, 0.0001, kMaxSeconds); // 0: to the sound's end
    return layer;
}

// Returns a frequency in Hz, or nullopt for "x", which makes renderVoice use the track's own freq
// unchanged.
std::optional<double> parsePitch(const json& v, const std::string& path, const Voice& voice) {
    if (v.is_number()) {
        const double midi = toNumber(v, path, 0.0, 127.0);
        // Twelve semitones double the frequency and 69 is 440 Hz, so 81 gives 880 Hz. Fractions
        // are allowed: 69.5 lies halfway to the next semitone.
        return 440.0 * std::exp2((midi - 69.0) / 12.0);
    }
    const std::string s = toString(v, path);
    if (s == "x") {
        if (voice.wave != Wave::Noise && !voice.freq)
            fail(path, "'x' plays the track's own freq, but the track has none");
        return std::nullopt;
    }
    auto f = noteFrequency(s);
    if (!f) fail(path, "unknown note '" + s + "' (expected e.g. A4, C#5, Bb3, a MIDI number, x or -)");
    return f;
}

// A note is [pitch, beats] or [pitch, beats, velocity]; pitch is a name, a MIDI
// number, "x" (a hit at the track's own freq), "-" (a rest) or an array of pitches (a chord).
Note parseNote(const json& v, const std::string& path, const Voice& voice) {
    if (!v.is_array() || v.size() < 2 || v.size() > 3)
        fail(path, "must be [pitch, beats] or [pitch, beats, velocity]");
    Note n;
    n.beats = toNumber(v[1], element(path, 1), 1.0 / 64.0, 64.0);
    if (v.size() == 3) n.velocity = toNumber(v[2], element(path, 2), 0.0, 4.0);
    const json& p = v[0];
    const std::string ppath = element(path, 0);
    // A rest returns with no pitches but keeps its beats, so parseTrack still moves later notes
    // along. Beats and velocity were read first and are checked for rests too. Inside a chord "-"
    // is refused as an unknown note.
    if (p.is_string() && p.get<std::string>() == "-") return n;
    if (p.is_array()) {
        if (p.empty()) fail(ppath, "a chord needs at least one pitch");
        for (std::size_t i = 0; i < p.size(); ++i) n.pitches.push_back(parsePitch(p[i], element(ppath, i), voice));
    } else {
        n.pitches.push_back(parsePitch(p, ppath, voice));
    }
    return n;
}

Track parseTrack(const json& v, const std::string& path) {
    requireObject(v, path);
    checkKeys(v, path, {"name", "gate", "repeat", "notes"}, kVoiceKeys);
    Track t;
    // Must come before the notes, since parsePitch looks at the voice to decide whether "x" is
    // allowed.
    parseVoice(v, path, t.voice);
    if (v.contains("name")) t.name = toString(v["name"], member(path, "name"));
    t.gate = optNumber(v, path, "gate", t.gate, 0.01, 1.0);
    const long long repeat = v.contains("repeat") ? toInteger(v["repeat"], member(path, "repeat"), 1, 64) : 1;
    const std::string npath = member(path, "notes");
    if (!v.contains("notes")) fail(npath, "required");
    const json& notes = v["notes"];
    if (!notes.is_array() || notes.empty()) fail(npath, "must be a non-empty array of notes");
    std::vector<Note> pattern;
    double patternBeats = 0.0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Note n = parseNote(notes[i], element(npath, i), t.voice);
        // Each note starts where the previous one ended: beats of 1, 0.5 and 0.5 start at 0, 1 and
        // 1.5, giving a pattern of 2 beats.
        n.beat = patternBeats;
        patternBeats += n.beats;
        pattern.push_back(std::move(n));
    }
    for (long long r = 0; r < repeat; ++r)
        for (Note n : pattern) {
            // The loop works on a copy, so the pattern stays intact for the next repeat.
            // Multiplying by the repeat number avoids piling up rounding errors; with a 2-beat
            // pattern the third pass starts at beat 4.
            n.beat += static_cast<double>(r) * patternBeats;
            t.notes.push_back(std::move(n));
        }
    // Includes rests at the end, so a loop whose length is derived keeps its closing silence.
    t.lengthBeats = patternBeats * static_cast<double>(repeat);
    return t;
}

// Effective release, also used to tell how far a note rings past its gate.
double releaseOf(const Voice& v) { return std::max(v.envelope.release, kMinRamp); }

// Expects x from 0 to 1. Dividing by 1 - exp(-k) makes the exponential form end exactly on target;
// halfway through, at x = 0.5, it has already covered about 92% of the distance.
double segment(double from, double to, double x, Curve curve) {
    if (curve == Curve::Linear) return from + (to - from) * x;
    constexpr double k = 5.0; // fast start, gentle tail; reaches `to` exactly at x = 1
    return from + (to - from) * (1.0 - std::exp(-k * x)) / (1.0 - std::exp(-k));
}

// Advances the caller's state and returns a scrambled value, relying on unsigned wrap-around. Both
// Noise and voiceSeed use it, so changing a constant changes the noise in existing sounds.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Own generator so noise is the same on every platform and standard library.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed) {}
    // The top 53 bits fit a double exactly; scaling by 2^-52 gives 0 up to but not including 2,
    // and subtracting 1 gives -1 up to but not including 1.
    double next() { return static_cast<double>(splitmix64(state_) >> 11) * 0x1.0p-52 - 1.0; }

private:
    std::uint64_t state_;
};

// Topology-preserving state-variable filter: stays stable while the cutoff moves.
class Svf {
public:
    // Both outputs advance the same stored state, so one object must serve one filter of one
    // voice; renderVoice keeps separate objects for its low and high pass.
    double lowpass(double x, double cutoff, double q, int sr) { return step(x, cutoff, q, sr).first; }
    double highpass(double x, double cutoff, double q, int sr) { return step(x, cutoff, q, sr).second; }

private:
    std::pair<double, double> step(double x, double cutoff, double q, int sr) {
        // The tangent grows without bound at half the sample rate, so the cutoff stops short of
        // it. At 8000 Hz the highest effective cutoff is 3600 Hz, even if the sound asks for
        // 20000.
        const double fc = std::min(cutoff, 0.45 * sr);
        const double g = std::tan(std::numbers::pi * fc / sr);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        // Carries the state to the next sample, so step must run once per sample and in order.
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, x - k * v1 - v2};
    }
    double ic1_ = 0.0;
    double ic2_ = 0.0;
};

// Softens the jumps of saw and square so high notes do not alias into noise.
double polyBlep(double t, double dt) {
    // t is the phase from 0 to 1 and dt the phase step per sample. Just after the wrap the
    // correction climbs from -1 to 0; in the last step before it, from 0 to 1. A dt of 0 takes
    // neither branch, so nothing divides by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Says where and how one voice instance is mixed. start is a sample index, while gate and length
// are in seconds; the release begins at gate, and length is where rendering stops.
struct Placement {
    std::size_t start = 0;
    double gate = 0.0;
    double length = 0.0;
    // Empty for layers and for "x" notes, which play the voice's own freq.
    std::optional<double> noteFreq;
    double gain = 1.0;
    std::uint64_t seed = 0;
};

// Adds one voice instance into `out`; a looping sound wraps what rings past its end.
void renderVoice(const Voice& v, const Placement& p, int sr, bool wrap, std::vector<double>& out) {
    const std::size_t n = out.size();
    const auto count = static_cast<std::size_t>(std::ceil(p.length * sr));
    Envelope env = v.envelope;
    env.attack = std::max(env.attack, kMinRamp);
    env.release = releaseOf(v);
    // Shifts the whole sweep so that it starts on the note: a voice sweeping 880 to 440 Hz played
    // at 440 Hz has a ratio of 0.5 and runs from 440 to 220 Hz.
    const double ratio = (p.noteFreq && v.freq) ? *p.noteFreq / v.freq->from : 1.0;
    Noise noise(p.seed);
    double held = noise.next();
    double phase = 0.0;
    Svf low;
    Svf high;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t idx = p.start + i;
        if (idx >= n) {
            if (!wrap) break;
            // Needs a buffer that is not empty, which the sample count check in parseSound
            // guarantees. The remainder also handles a tail longer than the whole loop.
            idx %= n;
        }
        const double t = static_cast<double>(i) / sr;
        // The result is 0 when there is neither a freq nor a note pitch, which parsing allows for
        // noise alone.
        double f = v.freq ? v.freq->at(t, p.length) * ratio : p.noteFreq.value_or(0.0);
        if (v.vibrato.rate > 0.0 && v.vibrato.depth > 0.0) {
            // The delay fades the vibrato in instead of holding it back: with a delay of 0.5 s the
            // depth is at half after 0.25 s.
            const double grow = v.vibrato.delay > 0.0 ? std::min(1.0, t / v.vibrato.delay) : 1.0;
            f *= std::exp2(v.vibrato.depth * grow * std::sin(2.0 * std::numbers::pi * v.vibrato.rate * t) / 12.0);
        }
        // Stays below half a cycle per sample, which also keeps the two correction zones of
        // polyBlep from overlapping.
        const double dt = std::clamp(f / sr, 0.0, 0.45);
        double s = 0.0;
        switch (v.wave) {
        case Wave::Sine: s = std::sin(2.0 * std::numbers::pi * phase); break;
        case Wave::Triangle:
            // Starts at 0 and rises like the sine, reaching 1 at phase 0.25 and -1 at 0.75.
            s = phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
            break;
        // The saw drops by 2 at the wrap, so the correction is subtracted and brings both sides of
        // the jump to 0.
        case Wave::Saw: s = 2.0 * phase - 1.0 - polyBlep(phase, dt); break;
        case Wave::Square: {
            s = phase < v.duty ? 1.0 : -1.0;
            s += polyBlep(phase, dt);
            // Moves the falling edge to phase 0 so polyBlep can treat it like the wrap: with a
            // duty of 0.25, phase 0.3 becomes 0.05. The falling edge is subtracted where the
            // rising one was added.
            double shifted = phase + 1.0 - v.duty;
            shifted -= std::floor(shifted);
            s -= polyBlep(shifted, dt);
            s -= 2.0 * v.duty - 1.0; // a narrow pulse is lopsided; centre it so it keeps no DC
            break;
        }
        // With a frequency, noise becomes steps: one value is held for a whole cycle and redrawn
        // at the wrap, about every 48 samples for 1000 Hz at 48000. Without one, each sample is
        // new.
        case Wave::Noise: s = f > 0.0 ? held : noise.next(); break;
        }
        // Adding up steps, instead of multiplying time by frequency, keeps the wave continuous
        // while a sweep or vibrato changes the pitch.
        phase += dt;
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            if (v.wave == Wave::Noise) held = noise.next();
        }
        if (v.highpass) s = high.highpass(s, v.highpass->at(t, p.length), v.resonance, sr);
        if (v.lowpass) s = low.lowpass(s, v.lowpass->at(t, p.length), v.resonance, sr);
        // Voices add up and may go beyond 1 here; render scales the finished mix.
        out[idx] += s * env.level(t, p.gate) * p.gain;
    }
}

// Feeds each part into the hash of the previous ones, so their order matters and neighbouring
// notes get unrelated noise. Layers pass 0 as the first part and tracks count from 1, which keeps
// their seeds apart.
std::uint64_t voiceSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t state = seed;
    std::uint64_t h = splitmix64(state);
    for (std::uint64_t part : {a, b, c}) {
        state = h ^ part;
        h = splitmix64(state);
    }
    return h;
}

std::size_t toSamples(double seconds, int sr) {
    return static_cast<std::size_t>(std::llround(seconds * sr));
}

} // namespace

// Once its time has passed the sweep stays at its end value. The exponential form moves by equal
// ratios, so 200 to 800 Hz passes 400 Hz halfway; it needs both ends above zero, as parseSweep's
// limits ensure.
double Sweep::at(double t, double voiceLength) const {
    const double span = time ? *time : voiceLength;
    const double u = span > 0.0 ? std::clamp(t / span, 0.0, 1.0) : 1.0;
    if (curve == Curve::Linear) return from + (to - from) * u;
    return from * std::pow(to / from, u);
}

// The attack is a straight line whatever the curve; decay and release follow it. A stage of length
// 0 is skipped by its comparison, so it never divides by zero.
double Envelope::level(double t, double gate) const {
    if (t < 0.0) return 0.0;
    auto held = [this](double x) {
        if (x < attack) return x / attack;
        x -= attack;
        if (x < decay) return segment(1.0, sustain, x / decay, curve);
        return sustain;
    };
    if (t < gate) return held(t);
    const double x = t - gate;
    if (x >= release) return 0.0;
    // The release starts from the level reached at the gate, so a note let go during its attack
    // does not jump: with an attack of 0.1 s and a gate of 0.05 s it falls from 0.5.
    return segment(held(gate), 0.0, x / release, curve);
}

std::size_t Sound::sampleCount() const { return toSamples(duration, sampleRate); }

// Reads a capital letter, an optional # or b, an optional minus and one octave digit. Anything
// else gives nullopt, which parsePitch reports as an unknown note.
std::optional<double> noteFrequency(std::string_view name) {
    if (name.size() < 2) return std::nullopt;
    static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    bool negative = false;
    if (i < name.size() && name[i] == '-') {
        negative = true;
        ++i;
    }
    // Exactly one character must be left, so "C#" and "A10" are refused. The length test comes
    // first and keeps name[i] within the string.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return std::nullopt;
    const int octave = (name[i] - '0') * (negative ? -1 : 1);
    // A4 is (4 + 1) * 12 + 9 = 69. Flats and sharps may cross the octave: Cb4 has semitone -1 and
    // gives 59, the same as B3.
    const int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

Sound parseSound(std::string_view jsonText) {
    json root;
    try {
        root = json::parse(jsonText.begin(), jsonText.end());
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // Cuts the library's bracketed prefix and keeps the readable part of its message.
        if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
        fail("", "not valid JSON: " + what);
    }
    requireObject(root, "");
    checkKeys(root, "", {"sampleRate", "duration", "loop", "seed", "peakDb", "fadeIn", "fadeOut", "tempo", "layers",
                         "tracks"});
    Sound s;
    if (root.contains("sampleRate")) s.sampleRate = static_cast<int>(toInteger(root["sampleRate"], "sampleRate", 8000, 192000));
    if (root.contains("loop")) {
        if (!root["loop"].is_boolean()) fail("loop", "must be true or false");
        s.loop = root["loop"].get<bool>();
    }
    if (root.contains("seed"))
        s.seed = static_cast<std::uint64_t>(toInteger(root["seed"], "seed", 0, 0x7FFFFFFFFFFFFFFFll));
    s.peakDb = optNumber(root, "", "peakDb", s.peakDb, -40.0, 0.0);
    s.fadeIn = optNumber(root, "", "fadeIn", s.fadeIn, 0.0, 1.0);
    s.fadeOut = optNumber(root, "", "fadeOut", s.fadeOut, 0.0, 1.0);
    s.tempo = optNumber(root, "", "tempo", s.tempo, 20.0, 400.0);

    for (std::string_view key : {"layers", "tracks"}) {
        auto it = root.find(key);
        if (it != root.end() && !it->is_array()) fail(std::string(key), "must be an array");
    }
    if (root.contains("layers"))
        for (std::size_t i = 0; i < root["layers"].size(); ++i)
            s.layers.push_back(parseLayer(root["layers"][i], element("layers", i)));
    if (root.contains("tracks"))
        for (std::size_t i = 0; i < root["tracks"].size(); ++i)
            s.tracks.push_back(parseTrack(root["tracks"][i], element("tracks", i)));
    if (s.layers.empty() && s.tracks.empty()) fail("layers", "a sound needs at least one layer or track");

    const double secondsPerBeat = 60.0 / s.tempo;
    // A given duration wins over the content: a one-shot is cut off there, while a loop wraps what
    // runs past it.
    if (root.contains("duration")) {
        s.duration = toNumber(root["duration"], "duration", 0.001, kMaxSeconds);
    } else {
        // Derived: a loop lasts as long as its longest track; anything else lasts
        // until the last voice has rung out.
        double end = 0.0;
        for (std::size_t i = 0; i < s.layers.size(); ++i) {
            // A layer without a duration lasts until the sound ends, so it cannot help to work out
            // where that end is.
            const Layer& l = s.layers[i];
            if (l.duration <= 0.0)
                fail(element("layers", i) + ".duration", "required when the sound has no duration");
            // Layer ends count for loops too. A layer's release lies inside its duration, so
            // nothing is added for it.
            end = std::max(end, l.start + l.duration);
        }
        for (const Track& t : s.tracks) {
            if (s.loop) {
                end = std::max(end, t.lengthBeats * secondsPerBeat);
                continue;
            }
            // Rests do not lengthen a one-shot. At tempo 120, a one-beat note on beat 3 with gate
            // 0.5 and release 0.2 s ends at 3.5 * 0.5 + 0.2 = 1.95 s.
            for (const Note& n : t.notes)
                if (!n.pitches.empty())
                    end = std::max(end, (n.beat + n.beats * t.gate) * secondsPerBeat + releaseOf(t.voice));
        }
        if (end > kMaxSeconds) fail("duration", "the derived length of " + num(end) + " s is longer than 60 s");
        s.duration = end;
    }
    // Has to follow the duration step, because open-ended layers take their length from it.
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        Layer& l = s.layers[i];
        if (l.start >= s.duration) fail(element("layers", i) + ".start", "starts after the sound has ended");
        if (l.duration <= 0.0) l.duration = s.duration - l.start;
        // render starts the release this long before the layer ends, so a longer one would have to
        // begin before the layer does.
        if (l.voice.envelope.release > l.duration)
            fail(element("layers", i) + ".envelope.release", "longer than the layer (" + num(l.duration) + " s)");
    }
    if (s.sampleCount() == 0) fail("duration", "shorter than one sample");
    return s;
}

// Expects a Sound completed by parseSound, with layer durations filled in and at least one sample.
std::vector<std::int16_t> render(const Sound& sound) {
    const int sr = sound.sampleRate;
    std::vector<double> mix(sound.sampleCount(), 0.0);
    for (std::size_t i = 0; i < sound.layers.size(); ++i) {
        const Layer& l = sound.layers[i];
        Placement p;
        p.start = toSamples(l.start, sr);
        p.length = l.duration;
        // Places the release so that it ends with the layer. The lower bound of 0 covers layers
        // shorter than kMinRamp, whose release may have been raised above their length.
        p.gate = std::max(0.0, l.duration - releaseOf(l.voice));
        p.gain = l.voice.volume;
        p.seed = voiceSeed(sound.seed, 0, i, 0);
        renderVoice(l.voice, p, sr, sound.loop, mix);
    }
    const double secondsPerBeat = 60.0 / sound.tempo;
    for (std::size_t ti = 0; ti < sound.tracks.size(); ++ti) {
        const Track& t = sound.tracks[ti];
        for (std::size_t ni = 0; ni < t.notes.size(); ++ni) {
            const Note& n = t.notes[ni];
            for (std::size_t pi = 0; pi < n.pitches.size(); ++pi) {
                Placement p;
                p.start = toSamples(n.beat * secondsPerBeat, sr);
                // The gate shortens only the sounding part, not the step to the next note, and the
                // release rings on after it, possibly over the next note.
                p.gate = n.beats * t.gate * secondsPerBeat;
                p.length = p.gate + releaseOf(t.voice);
                p.noteFreq = n.pitches[pi];
                p.gain = t.voice.volume * n.velocity;
                p.seed = voiceSeed(sound.seed, ti + 1, ni, pi);
                if (p.start >= mix.size() && !sound.loop) continue;
                if (sound.loop) p.start %= mix.size();
                renderVoice(t.voice, p, sr, sound.loop, mix);
            }
        }
    }

    // A loop must join its own start, so it gets no fades: the wrapped tails carry
    // the end into the beginning instead.
    if (!sound.loop) {
        const std::size_t n = mix.size();
        auto fade = [&](double seconds, bool atEnd) {
            // Capped at the buffer length, so a fade longer than the sound still fits. A fade of 0
            // gives no iterations and so no division by zero.
            const std::size_t len = std::min(n, toSamples(seconds, sr));
            for (std::size_t i = 0; i < len; ++i) {
                // A half cosine rising from 0 towards 1. Counting from the end mirrors it, so the
                // outermost sample at either side becomes 0.
                const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / len);
                mix[atEnd ? n - 1 - i : i] *= w;
            }
        };
        fade(sound.fadeIn, false);
        fade(sound.fadeOut, true);
    }

    double peak = 0.0;
    for (double v : mix) peak = std::max(peak, std::abs(v));
    // Also keeps the scale below from dividing by zero, for instance when a given duration holds
    // nothing but rests.
    if (peak < 1e-9) throw ParamError("", "the sound renders to silence");
    // The loudest sample lands on peakDb: -6 gives about 0.501 * 32767, or 16422. Volumes
    // therefore set the balance between voices, not the final loudness.
    const double scale = std::pow(10.0, sound.peakDb / 20.0) / peak * 32767.0;
    std::vector<std::int16_t> pcm(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::clamp(std::lround(mix[i] * scale), -32767l, 32767l));
    return pcm;
}

// Writes a 44-byte header and then the samples, byte by byte with the low byte first, so the
// result does not depend on the machine's byte order.
std::vector<std::uint8_t> encodeWav(std::span<const std::int16_t> samples, int sampleRate) {
    std::vector<std::uint8_t> out;
    out.reserve(44 + samples.size() * 2);
    auto tag = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(s[i]));
    };
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    tag("RIFF");
    // The size field leaves out itself and the tag before it: 44 - 8 = 36 header bytes plus the
    // data.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);                                          // fmt chunk size
    u16(1);                                           // PCM
    u16(1);                                           // mono
    u32(static_cast<std::uint32_t>(sampleRate));      // sample rate
    u32(static_cast<std::uint32_t>(sampleRate) * 2);  // byte rate
    u16(2);                                           // block align
    u16(16);                                          // bits per sample
    tag("data");
    u32(dataBytes);
    // The cast keeps the two's complement bits, so -1 is written as FF FF.
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
    return out;
}

// Lets a ParamError from parsing or from a silent mix pass through to the caller.
std::vector<std::uint8_t> synthesise(std::string_view jsonText) {
    const Sound sound = parseSound(jsonText);
    return encodeWav(render(sound), sound.sampleRate);
}

} // namespace soundgen
