#pragma once
// Audio mixers: a tree of groups per mixer, each with a volume in decibels, and named float
// parameters that expose a group's volume to game code (the settings sliders). Mixers live for
// the whole run, across scene loads, so a volume set in one scene holds in the next.
// The game's mixers come from assets/config/audio.json.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Reflection.h"

namespace engine {

class AudioMixer;

// At or below this a volume is silence, as on a mixing desk's fader.
inline constexpr float kSilentDb = -80.0f;
// Loudest boost a group applies; larger values are kept but act as this.
inline constexpr float kMaxBoostDb = 20.0f;

// 10^(dB/20): 0 dB is 1, -6 dB about 0.5, -80 dB and below 0.
float DbToGain(float dB);

// How far above its silent end an exposed parameter starts fading out.
inline constexpr float kFaderFadeDb = 6.0f;

// The gain an exposed parameter (a volume slider) gives its group: decibels as they stand
// down to kFaderFadeDb above silentAt, then a straight fade in gain to silence at silentAt and
// below. So a slider whose left end is silentAt goes quiet smoothly instead of dropping from
// an audible level to nothing on its last step.
float FaderGain(float value, float silentAt);

class AudioMixerGroup {
public:
    AudioMixerGroup(AudioMixer& mixer, std::string name, AudioMixerGroup* parent, float volumeDb);
    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    const std::string& name() const { return name_; }
    AudioMixer& mixer() const { return *mixer_; }
    AudioMixerGroup* parent() const { return parent_; }
    // "Mixer/Group", as scene files name it.
    std::string Path() const;

    float volumeDb() const { return volumeDb_; }
    // Playing sources routed here (or below) change loudness at once.
    void SetVolumeDb(float dB);
    // Linear gain of this group times that of every parent.
    float Gain() const;

private:
    AudioMixer* mixer_;
    std::string name_;
    AudioMixerGroup* parent_;
    float volumeDb_;
};

class AudioMixer {
public:
    explicit AudioMixer(std::string name) : name_(std::move(name)) {}
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const std::string& name() const { return name_; }

    // A group under parent; a null parent is allowed for the first group only (the mixer's top).
    // Throws AudioError for a duplicate name or a parent of another mixer.
    AudioMixerGroup& AddGroup(std::string name, AudioMixerGroup* parent = nullptr, float volumeDb = 0);
    AudioMixerGroup* FindGroup(std::string_view name) const;
    AudioMixerGroup* topGroup() const { return groups_.empty() ? nullptr : groups_.front().get(); }
    const std::vector<std::unique_ptr<AudioMixerGroup>>& groups() const { return groups_; }

    // Makes group's volume settable as the named parameter; its default is the group's volume now.
    // The parameter is in decibels and silent at silentAt and below (see FaderGain).
    void ExposeVolume(std::string parameter, AudioMixerGroup& group, float silentAt = kSilentDb);
    std::vector<std::string> ExposedParameters() const;

    // Sets an exposed parameter in dB; its group follows through FaderGain. The value is kept
    // and read back as given (not clamped). An unknown name changes nothing and returns false.
    bool SetFloat(std::string_view parameter, float dB);
    bool GetFloat(std::string_view parameter, float& out) const;
    // Back to the parameter's default; false for an unknown name.
    bool ClearFloat(std::string_view parameter);

private:
    struct Exposed {
        std::string name;
        AudioMixerGroup* group;
        float defaultDb;
        float silentAt;
        float value;
    };
    Exposed* Find(std::string_view parameter);
    const Exposed* Find(std::string_view parameter) const;
    static void Apply(Exposed& e, float value);

    std::string name_;
    std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
    std::vector<Exposed> exposed_;
};

namespace audio {

// Reads mixers from a JSON file (format: assets/config/audio.json) into the run's mixers.
// A mixer already defined keeps its identity and its current values; new groups and
// parameters are added to it. Throws AudioError naming the file and the entry.
void LoadMixers(const std::string& path);
void LoadMixersJson(const nlohmann::json& config, const std::string& source);
// LoadMixers once per path for the run; later calls return at once.
void LoadMixersOnce(const std::string& path);

// A mixer of the run by name, or null.
AudioMixer* FindMixer(std::string_view name);
// "Mixer/Group", or "Mixer" for its top group; null when none.
AudioMixerGroup* FindMixerGroup(std::string_view path);
std::vector<AudioMixer*> Mixers();
// A new, empty mixer of the run (tests, code-built set-ups); throws AudioError if the name is taken.
AudioMixer& AddMixer(std::string name);
// Every exposed parameter of every mixer back to its default.
void ResetMixerValues();

}  // namespace audio

// Scene fields naming a mixer ("MusicMixer") or a mixer group ("MusicMixer/Music"); null for none.
// The run's mixers are read from the asset root's config/audio.json when first needed.
template <>
struct Codec<AudioMixer*> {
    static constexpr const char* name = "audio mixer name";
    static void Read(const json& v, AudioMixer*& out, LoadContext& ctx);
    static json Write(AudioMixer* const& m) { return m ? json(m->name()) : json(nullptr); }
};

template <>
struct Codec<AudioMixerGroup*> {
    static constexpr const char* name = "audio mixer group (\"Mixer/Group\")";
    static void Read(const json& v, AudioMixerGroup*& out, LoadContext& ctx);
    static json Write(AudioMixerGroup* const& g) { return g ? json(g->Path()) : json(nullptr); }
};

}  // namespace engine
