#include "engine/audio/AudioMixer.h"
#include "engine/io/Json.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

namespace engine {

// NaN is tested by itself because it fails the comparison with kSilentDb and would otherwise reach
// pow. The cap acts only here, so 40 dB is treated as 20 dB and gives a gain of 10, while -20 dB
// gives 0.1.
float DbToGain(float dB) {
    if (std::isnan(dB) || dB <= kSilentDb) return 0.0f;
    return std::pow(10.0f, std::min(dB, kMaxBoostDb) / 20.0f);
}

float FaderGain(float value, float silentAt) {
    if (std::isnan(value) || value <= silentAt) return 0.0f;
    const float fadeFrom = silentAt + kFaderFadeDb;
    if (value >= fadeFrom) return DbToGain(value);
    return DbToGain(fadeFrom) * (value - silentAt) / kFaderFadeDb;
}

// --- groups ---------------------------------------------------------------------------

AudioMixerGroup::AudioMixerGroup(AudioMixer& mixer, std::string name, AudioMixerGroup* parent, float volumeDb)
    : mixer_(&mixer), name_(std::move(name)), parent_(parent), volumeDb_(volumeDb) {}

// FindMixerGroup splits this text at its first slash, so a group name may itself contain slashes.
std::string AudioMixerGroup::Path() const { return mixer_->name() + "/" + name_; }

// The value is stored unclamped, since DbToGain applies the limits on use. Sources hold no link
// from their group, so the refresh visits them all, and those whose gain stayed the same send
// nothing.
void AudioMixerGroup::SetVolumeDb(float dB) {
    volumeDb_ = dB;
    audio::detail::RefreshGains();
}

// Multiplying gains equals adding decibels: a group at -20 dB under a parent at -20 dB gives 0.1 *
// 0.1 = 0.01. One silent ancestor makes the product 0. The boost cap holds per group, so two
// nested groups at +20 dB reach 100.
float AudioMixerGroup::Gain() const {
    float g = 1.0f;
    for (const AudioMixerGroup* p = this; p; p = p->parent_) g *= DbToGain(p->volumeDb_);
    return g;
}

// --- mixers ---------------------------------------------------------------------------

AudioMixerGroup& AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent, float volumeDb) {
    if (FindGroup(name)) throw AudioError("mixer '" + name_ + "' already has a group '" + name + "'");
    // Keeps a group's parent chain inside one mixer. As a parent must exist before its child and
    // is not changed later, the chain has no cycle and the loop in Gain ends.
    if (parent && &parent->mixer() != this)
        throw AudioError("group '" + name + "' of mixer '" + name_ + "': parent belongs to mixer '" +
                         parent->mixer().name() + "'");
    if (!parent && !groups_.empty())
        throw AudioError("group '" + name + "' of mixer '" + name_ + "' needs a parent (only the first group has none)");
    // The vector may move its unique_ptrs as it grows, but not the groups, so child groups,
    // exposed parameters and sources can keep plain pointers to them.
    groups_.push_back(std::make_unique<AudioMixerGroup>(*this, std::move(name), parent, volumeDb));
    return *groups_.back();
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (auto& g : groups_)
        if (g->name() == name) return g.get();
    return nullptr;
}

void AudioMixer::ExposeVolume(std::string parameter, AudioMixerGroup& group, float silentAt) {
    if (&group.mixer() != this) throw AudioError("parameter '" + parameter + "': group belongs to another mixer");
    if (Find(parameter)) throw AudioError("mixer '" + name_ + "' already exposes '" + parameter + "'");
    exposed_.push_back({std::move(parameter), &group, group.volumeDb(), silentAt, group.volumeDb()});
}

std::vector<std::string> AudioMixer::ExposedParameters() const {
    std::vector<std::string> out;
    for (const Exposed& e : exposed_) out.push_back(e.name);
    return out;
}

// The pointer leads into exposed_ and is good only until the next ExposeVolume, which may
// reallocate the vector. The callers here use it at once.
const AudioMixer::Exposed* AudioMixer::Find(std::string_view parameter) const {
    for (const Exposed& e : exposed_)
        if (e.name == parameter) return &e;
    return nullptr;
}

AudioMixer::Exposed* AudioMixer::Find(std::string_view parameter) {
    return const_cast<Exposed*>(std::as_const(*this).Find(parameter));
}

void AudioMixer::Apply(Exposed& e, float value) {
    e.value = value;
    // Above the fade the value is the group's volume as it stands, not a round trip through gain.
    const float gain = FaderGain(value, e.silentAt);
    if (value >= e.silentAt + kFaderFadeDb) e.group->SetVolumeDb(value);
    else e.group->SetVolumeDb(gain > 0 ? 20.0f * std::log10(gain) : kSilentDb);
}

bool AudioMixer::SetFloat(std::string_view parameter, float dB) {
    Exposed* e = Find(parameter);
    if (!e) return false;
    Apply(*e, dB);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& out) const {
    const Exposed* e = Find(parameter);
    if (!e) return false;
    out = e->value;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
    Exposed* e = Find(parameter);
    if (!e) return false;
    Apply(*e, e->defaultDb);
    return true;
}

// --- the run's mixers -------------------------------------------------------------------

namespace audio {
namespace {

struct MixerState {
    std::vector<std::unique_ptr<AudioMixer>> mixers;  // never removed: fields point at them
    // Paths are compared as text, so two spellings of one file count as two files.
    std::set<std::string> loadedFiles;
};

// A function-local static is built on first use, so code running during static initialisation can
// already reach it.
MixerState& mixerState() {
    static MixerState s;
    return s;
}

// Builds the hint that ends the scene field errors, such as "known: MusicMixer/Music", in the form
// a scene file would write.
std::string KnownGroups() {
    std::string list;
    for (auto& m : mixerState().mixers)
        for (auto& g : m->groups()) list += (list.empty() ? "" : ", ") + g->Path();
    return list.empty() ? "no mixers are defined" : "known: " + list;
}

float ReadDb(const nlohmann::json& v, const std::string& where) {
    if (!v.is_number()) throw AudioError(where + ": expected a number of decibels");
    return v.get<float>();
}

// The result refers into v, so v must outlive it. The contains test has to come first, because
// operator[] on a const object requires the key to be present.
const nlohmann::json& RequireArray(const nlohmann::json& v, const char* key, const std::string& where) {
    if (!v.contains(key) || !v[key].is_array()) throw AudioError(where + ": needs an array \"" + key + "\"");
    return v[key];
}

std::string RequireString(const nlohmann::json& v, const char* key, const std::string& where) {
    if (!v.contains(key) || !v[key].is_string()) throw AudioError(where + ": needs a string \"" + key + "\"");
    return v[key].get<std::string>();
}

// Rejects unknown keys so that a misspelt optional one, such as "volume", is reported instead of
// silently taking its default. "comment" is let through at each level that is checked.
void CheckKeys(const nlohmann::json& v, std::initializer_list<const char*> allowed, const std::string& where) {
    if (!v.is_object()) throw AudioError(where + ": expected an object");
    for (auto& item : v.items()) {
        const std::string& key = item.key();
        if (key == "comment") continue;
        if (std::none_of(allowed.begin(), allowed.end(), [&key](const char* a) { return key == a; }))
            throw AudioError(where + "." + key + ": unknown field");
    }
}

}  // namespace

void LoadMixersJson(const nlohmann::json& config, const std::string& source) {
    // Everything is checked before anything is added, so a bad file leaves the mixers as they were.
    struct GroupDef {
        std::string name, parent;
        float volume;
    };
    struct MixerDef {
        std::string name;
        std::vector<GroupDef> groups;
        struct ExposedDef {
            std::string parameter, group;
            float silentAt;
        };
        std::vector<ExposedDef> exposed;
    };
    std::vector<MixerDef> defs;

    CheckKeys(config, {"mixers"}, source);
    const nlohmann::json& mixers = RequireArray(config, "mixers", source);
    for (size_t i = 0; i < mixers.size(); ++i) {
        const std::string where = source + ": mixers[" + std::to_string(i) + "]";
        const nlohmann::json& m = mixers[i];
        CheckKeys(m, {"name", "groups", "exposed"}, where);
        MixerDef def;
        def.name = RequireString(m, "name", where);
        for (const MixerDef& d : defs)
            if (d.name == def.name) throw AudioError(where + ".name: mixer '" + def.name + "' is defined twice");
        const AudioMixer* existing = FindMixer(def.name);
        std::set<std::string> known;
        if (existing)
            for (auto& g : existing->groups()) known.insert(g->name());

        const nlohmann::json& groups = RequireArray(m, "groups", where);
        for (size_t j = 0; j < groups.size(); ++j) {
            const std::string gw = where + ".groups[" + std::to_string(j) + "]";
            const nlohmann::json& g = groups[j];
            CheckKeys(g, {"name", "parent", "volume"}, gw);
            GroupDef gd{RequireString(g, "name", gw), "", 0.0f};
            if (g.contains("parent")) {
                gd.parent = RequireString(g, "parent", gw);
                if (!known.contains(gd.parent)) throw AudioError(gw + ".parent: no group '" + gd.parent + "' before this one");
            } else if (!known.empty() && !known.contains(gd.name)) {
                throw AudioError(gw + ": needs a \"parent\" (only a mixer's first group has none)");
            }
            if (g.contains("volume")) gd.volume = ReadDb(g["volume"], gw + ".volume");
            if (!known.insert(gd.name).second && !(existing && existing->FindGroup(gd.name)))
                throw AudioError(gw + ".name: group '" + gd.name + "' is defined twice");
            def.groups.push_back(std::move(gd));
        }
        if (known.empty()) throw AudioError(where + ".groups: a mixer needs at least one group");

        if (m.contains("exposed")) {
            const nlohmann::json& exposed = RequireArray(m, "exposed", where);
            for (size_t j = 0; j < exposed.size(); ++j) {
                const std::string ew = where + ".exposed[" + std::to_string(j) + "]";
                const nlohmann::json& e = exposed[j];
                CheckKeys(e, {"name", "group", "silentAt"}, ew);
                std::string parameter = RequireString(e, "name", ew);
                std::string group = RequireString(e, "group", ew);
                if (!known.contains(group))
                    throw AudioError(ew + ".group: mixer '" + def.name + "' has no group '" + group + "'");
                const float silentAt = e.contains("silentAt") ? ReadDb(e["silentAt"], ew + ".silentAt") : kSilentDb;
                def.exposed.push_back({std::move(parameter), std::move(group), silentAt});
            }
        }
        defs.push_back(std::move(def));
    }

    // A mixer already defined keeps its groups, parameters and current values.
    for (const MixerDef& def : defs) {
        AudioMixer* mixer = FindMixer(def.name);
        if (!mixer) mixer = &AddMixer(def.name);
        for (const GroupDef& g : def.groups)
            if (!mixer->FindGroup(g.name))
                mixer->AddGroup(g.name, g.parent.empty() ? nullptr : mixer->FindGroup(g.parent), g.volume);
        for (const auto& [parameter, group, silentAt] : def.exposed) {
            const auto have = mixer->ExposedParameters();
            if (std::find(have.begin(), have.end(), parameter) == have.end())
                mixer->ExposeVolume(parameter, *mixer->FindGroup(group), silentAt);
        }
    }
}

// Read and syntax errors arrive as JsonError and leave as AudioError with the same text, so
// callers have one type to catch.
void LoadMixers(const std::string& path) {
    nlohmann::json config;
    try {
        config = ParseJson(ReadDataFile(path), path);
    } catch (const JsonError& e) {
        throw AudioError(e.what());
    }
    LoadMixersJson(config, path);
}

void LoadMixersOnce(const std::string& path) {
    if (mixerState().loadedFiles.contains(path)) return;
    LoadMixers(path);
    // Recorded only after loading succeeded, so a path that threw is tried again on the next call.
    mixerState().loadedFiles.insert(path);
}

AudioMixer* FindMixer(std::string_view name) {
    for (auto& m : mixerState().mixers)
        if (m->name() == name) return m.get();
    return nullptr;
}

// "MusicMixer/Music" has its slash at 10, giving mixer "MusicMixer" and group "Music". With no
// slash, substr takes the whole text as the mixer name, and the result is null if that mixer has
// no groups.
AudioMixerGroup* FindMixerGroup(std::string_view path) {
    const size_t slash = path.find('/');
    AudioMixer* m = FindMixer(path.substr(0, slash));
    if (!m) return nullptr;
    return slash == std::string_view::npos ? m->topGroup() : m->FindGroup(path.substr(slash + 1));
}

std::vector<AudioMixer*> Mixers() {
    std::vector<AudioMixer*> out;
    for (auto& m : mixerState().mixers) out.push_back(m.get());
    return out;
}

AudioMixer& AddMixer(std::string name) {
    if (FindMixer(name)) throw AudioError("a mixer named '" + name + "' already exists");
    mixerState().mixers.push_back(std::make_unique<AudioMixer>(std::move(name)));
    return *mixerState().mixers.back();
}

// Groups that no parameter exposes keep their volume, because no default is stored for them.
void ResetMixerValues() {
    for (auto& m : mixerState().mixers)
        for (const std::string& p : m->ExposedParameters()) m->ClearFloat(p);
}

}  // namespace audio

// --- scene fields ---------------------------------------------------------------------------

namespace {

// Looks the name up, reading the asset root's mixer set-up first if it is not known yet.
template <class Find>
auto Resolve(const std::string& name, LoadContext& ctx, Find find) {
    // Looking first means mixers built in code need no file on disk. After a miss and a successful
    // load, further unknown names cost only a lookup, as LoadMixersOnce returns at once.
    if (auto* found = find(name)) return found;
    try {
        audio::LoadMixersOnce(ctx.ResolveAsset("config/audio.json"));
    } catch (const AudioError& e) {
        // Scene loading reports field problems as ReflectError, so a broken mixer file surfaces as
        // an error of the field that needed it.
        throw ReflectError(e.what());
    }
    return find(name);
}

}  // namespace

void Codec<AudioMixer*>::Read(const json& v, AudioMixer*& out, LoadContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    if (!v.is_string()) throw ReflectError("expected an audio mixer name, got " + JsonTypeName(v));
    const std::string name = v.get<std::string>();
    out = Resolve(name, ctx, [](const std::string& n) { return audio::FindMixer(n); });
    // The list is built after Resolve tried the asset root's file, so it includes what that file
    // added.
    if (!out) throw ReflectError("no audio mixer named '" + name + "' (" + audio::KnownGroups() + ")");
}

void Codec<AudioMixerGroup*>::Read(const json& v, AudioMixerGroup*& out, LoadContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    if (!v.is_string()) throw ReflectError("expected an audio mixer group, got " + JsonTypeName(v));
    const std::string path = v.get<std::string>();
    // The same lookup as for mixers, but a bare mixer name is accepted too and yields its top
    // group.
    out = Resolve(path, ctx, [](const std::string& p) { return audio::FindMixerGroup(p); });
    if (!out) throw ReflectError("no audio mixer group '" + path + "' (" + audio::KnownGroups() + ")");
}

}  // namespace engine
