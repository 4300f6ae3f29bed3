#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/World.h"
#include "engine/platform/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {
namespace fs = std::filesystem;

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {
    if (sampleRate_ <= 0) throw AudioError("clip '" + name_ + "': sample rate must be positive");
    if (channels_ < 1 || channels_ > 2) throw AudioError("clip '" + name_ + "': only mono and stereo are supported");
    // Drops an incomplete last frame, so 7 stereo samples become 6. The channel check has to come
    // first, as it rules out a division by zero here.
    samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

// --- WAV ---------------------------------------------------------------------------

namespace {

// WAV numbers are little-endian; building them from bytes works on any host and at any alignment.
// The top byte is made unsigned before its shift so it cannot overflow a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Integer samples are scaled to -1 up to just under 1: an 8-bit 0 gives -1, 128 gives 0 and 255
// gives about 0.992. Float samples are passed on unscaled. The caller has already checked the bit
// size, so the default case means 32-bit integers.
float DecodeSample(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        if (bits == 32) {
            uint32_t raw = U32(p);
            float f;
            std::memcpy(&f, &raw, 4);
            return f;
        }
        uint64_t raw = U32(p) | (uint64_t(U32(p + 4)) << 32);
        double d;
        std::memcpy(&d, &raw, 8);
        return static_cast<float>(d);
    }
    switch (bits) {
        case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;  // 8-bit WAV is unsigned
        case 16: return static_cast<int16_t>(U16(p)) / 32768.0f;
        case 24: {
            // The three bytes fill the top of the word so that shifting back down copies the sign:
            // FF FF FF becomes -256, then -1.
            int32_t v = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (uint32_t(p[2]) << 24)) >> 8;
            return static_cast<float>(v) / 8388608.0f;
        }
        default: return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
    }
}

// label names the source in messages (the file path when there is one).
AudioClipPtr DecodeWav(std::span<const uint8_t> bytes, const std::string& label, std::string name) {
    auto fail = [&label](const std::string& why) { return AudioError(label + ": " + why); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw fail("not a RIFF/WAVE file");

    const uint8_t* fmt = nullptr;
    size_t fmtSize = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t at = 12;
    // Chunks may come in any order, and unknown ones are skipped. The condition guarantees a whole
    // 8-byte chunk header, so the subtraction for the available bytes cannot wrap.
    while (at + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + at;
        const size_t size = U32(chunk + 4);
        const size_t available = bytes.size() - (at + 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size > available) throw fail("format chunk runs past the end of the file");
            fmt = chunk + 8;
            fmtSize = size;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Writers that stream often leave the size unset: take what is there.
            data = chunk + 8;
            dataSize = std::min(size, available);
        }
        if (size > available) break;
        // A 5-byte chunk moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);  // chunks are padded to even sizes
    }
    // The fields read below reach up to byte 16 of the format chunk, so a shorter one is refused
    // before any is read.
    if (!fmt || fmtSize < 16) throw fail("no format chunk");
    if (!data) throw fail("no data chunk");

    uint16_t format = U16(fmt);
    const int channels = U16(fmt + 2);
    const int rate = static_cast<int>(U32(fmt + 4));
    const int bits = U16(fmt + 14);
    if (format == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the real format opens the sub-format GUID
        if (fmtSize < 40) throw fail("extensible format chunk is too short");
        format = U16(fmt + 24);
    }
    const bool isFloat = format == 3;
    if (format != 1 && format != 3) throw fail("unsupported encoding " + std::to_string(format) + " (PCM or float only)");
    if (isFloat ? (bits != 32 && bits != 64) : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        throw fail("unsupported sample size of " + std::to_string(bits) + " bits");
    if (channels < 1 || channels > 2) throw fail(std::to_string(channels) + " channels (mono or stereo only)");
    // A stored rate too big for an int turns negative in the cast and is refused here too.
    if (rate < 1000 || rate > 384000) throw fail("implausible sample rate " + std::to_string(rate));

    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    const size_t frameBytes = bytesPerSample * static_cast<size_t>(channels);
    // Only whole frames count: 10 bytes of 16-bit stereo hold 2 frames of 4 bytes, and the last 2
    // bytes are ignored.
    const size_t frames = dataSize / frameBytes;
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = DecodeSample(data + i * bytesPerSample, bits, isFloat);
    return std::make_shared<const AudioClip>(std::move(name), rate, channels, std::move(samples));
}

}  // namespace

AudioClipPtr AudioClip::FromWav(std::span<const uint8_t> bytes, std::string name) {
    // Copied first because the name itself is moved away in the same call.
    const std::string label = name;
    return DecodeWav(bytes, label, std::move(name));
}

AudioClipPtr AudioClip::LoadWavFile(const std::string& path) {
    // Opened at the end, so the read position gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw AudioError(path + ": cannot open");
    // In one read: byte by byte, the music alone takes milliseconds of the start-up.
    const std::streamoff size = in.tellg();
    if (size < 0) throw AudioError(path + ": cannot read");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw AudioError(path + ": cannot read");
    // Messages name the file, not just the sound, so a broken build output is easy to find.
    return DecodeWav(bytes, path, fs::path(path).stem().string());
}

// --- pitch -------------------------------------------------------------------------

float SanitizePitch(float pitch) {
    // Tested before clamping, since NaN compares false with any limit.
    if (!std::isfinite(pitch)) return 1.0f;
    return Clamp(pitch, kMinPitch, kMaxPitch);
}

AudioClipPtr ResampleForPitch(const AudioClipPtr& clip, float pitch) {
    if (!clip) return nullptr;
    pitch = SanitizePitch(pitch);
    if (std::fabs(pitch - 1.0f) < 1e-4f || clip->frames() == 0) return clip;
    const size_t inFrames = clip->frames();
    const size_t outFrames = std::max<size_t>(1, static_cast<size_t>(std::ceil(static_cast<double>(inFrames) / pitch)));
    const size_t ch = static_cast<size_t>(clip->channels());
    const std::vector<float>& in = clip->samples();
    std::vector<float> out(outFrames * ch);
    for (size_t f = 0; f < outFrames; ++f) {
        const double src = static_cast<double>(f) * pitch;
        const size_t i0 = std::min(static_cast<size_t>(src), inFrames - 1);
        const size_t i1 = std::min(i0 + 1, inFrames - 1);
        const float t = static_cast<float>(src - static_cast<double>(i0));
        for (size_t c = 0; c < ch; ++c) out[f * ch + c] = Lerp(in[i0 * ch + c], in[i1 * ch + c], t);
    }
    return std::make_shared<const AudioClip>(clip->name(), clip->sampleRate(), clip->channels(), std::move(out));
}

// --- sound folders and the clip cache ------------------------------------------------

#ifdef __EMSCRIPTEN__
// The folder of the script node runs (its text's length, written into OUT), or 0 in a page.
EM_JS(int, schildwacht_script_dir, (char* out, int size), {
    if (typeof process === "undefined" || !process.argv || process.argv.length < 2) return 0;
    var path = require("path");
    var dir = path.dirname(path.resolve(process.argv[1]));
    stringToUTF8(dir, out, size);
    return lengthBytesUTF8(dir);
});
#endif

namespace audio {
namespace {

struct ClipState {
    // Unset means the default folders; a list that was set but is empty means no folders at all.
    std::optional<std::vector<std::string>> folders;
    std::map<std::string, AudioClipPtr, std::less<>> byPath;  // null: failed once, logged once
};

ClipState& clipState() {
    static ClipState s;
    return s;
}

std::string ExecutableDir() {
#if defined(__linux__)
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path().string();
#elif defined(__EMSCRIPTEN__)
    // Under node (the web build's headless game) the script's folder; a page has none.
    char dir[4096];
    if (const int n = schildwacht_script_dir(dir, sizeof dir); n > 0 && n < static_cast<int>(sizeof dir)) return dir;
#endif
    return {};
}

std::string FolderList() {
    std::string list;
    for (const std::string& f : SoundFolders()) list += (list.empty() ? "" : ", ") + f;
    return list.empty() ? "no sound folders" : list;
}

}  // namespace

void SetSoundFolders(std::vector<std::string> folders) { clipState().folders = std::move(folders); }

// A list that was set replaces the defaults entirely. The defaults are worked out on each call
// because the current world, and so its asset root, can change.
std::vector<std::string> SoundFolders() {
    if (clipState().folders) return *clipState().folders;
    std::vector<std::string> out;
    if (std::string exe = ExecutableDir(); !exe.empty()) out.push_back(exe + "/assets/sounds");
    if (World* w = World::CurrentOrNull(); w && !w->assetRoot().empty()) out.push_back(w->assetRoot() + "/sounds");
    return out;
}

std::optional<std::string> FindSoundFile(std::string_view name) {
    // A sound name is a plain file stem; anything path-like is not looked up here.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name == "." || name == "..")
        return std::nullopt;
    // The first folder holding the file wins, so folder order decides between equal names. With
    // the error code, a folder that cannot be examined counts as a miss instead of throwing.
    for (const std::string& folder : SoundFolders()) {
        const fs::path p = fs::path(folder) / (std::string(name) + ".wav");
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return std::nullopt;
}

AudioClipPtr LoadClipFile(const std::string& path) {
    ClipState& s = clipState();
    if (auto it = s.byPath.find(path); it != s.byPath.end()) return it->second;
    AudioClipPtr clip;
    try {
        clip = AudioClip::LoadWavFile(path);
    } catch (const AudioError& e) {
        log::Error(std::string("Sound not loaded: ") + e.what());
    }
    // Failures are stored as well, so a bad file is not read again until the cache is cleared,
    // even if it has since been replaced.
    s.byPath.emplace(path, clip);
    return clip;
}

// A name found in no folder is not cached: each call searches and logs again, and a file added
// later is picked up.
AudioClipPtr LoadClip(std::string_view name) {
    if (auto path = FindSoundFile(name)) return LoadClipFile(*path);
    log::Error("Sound not loaded: no " + std::string(name) + ".wav in " + FolderList());
    return nullptr;
}

// Clips still held elsewhere live on through their shared pointers; the next load of a path reads
// its file anew.
void ClearClipCache() { clipState().byPath.clear(); }

}  // namespace audio

// Null clears the clip, text with a slash or a .wav ending is a path under the assets, and other
// text is a name for the sound folders. An unknown name throws, but a file that exists and fails
// to decode is only logged and leaves the clip null.
void Codec<AudioClipPtr>::Read(const json& v, AudioClipPtr& out, LoadContext& ctx) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string()) throw ReflectError("expected a sound name, got " + JsonTypeName(v));
    const std::string s = v.get<std::string>();
    if (s.find('/') != std::string::npos || s.ends_with(".wav")) {
        CheckAssetName(s);  // a path, like a sprite's, stays inside the assets folder
        out = audio::LoadClipFile(ctx.ResolveAsset(s));
        return;
    }
    // An unknown name is an authoring mistake: report it with the scene's file and field.
    if (!audio::FindSoundFile(s)) throw ReflectError("no sound named '" + s + "' (" + s + ".wav in " + audio::FolderList() + ")");
    out = audio::LoadClip(s);
}

}  // namespace engine
