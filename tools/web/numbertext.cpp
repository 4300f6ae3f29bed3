// Prints how this build writes and reads numbers where saves and logs hold them: the shortest
// text of floats and doubles, what that text reads back as, and a preference file holding the
// floats. `./dev web-test` runs it natively and under node and wants the two outputs equal,
// byte for byte: a save written by either build is the same file.
#include <bit>
#include <cfloat>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "engine/platform/PlayerPrefs.h"

namespace {

const float kFloats[] = {
    // Best times and progress as a player makes them.
    83.45f, 59.999f, 12.3f, 3599.99f, 0.016666668f, 1.0f / 3.0f, 100.0f, 42.5f, 75.0f,
    // Short decimals, tiny and huge values, the float limits, powers of two, whole numbers
    // at the edge of exactness, and where fixed and scientific are the same length.
    0.1f, 0.2f, 0.3f, 1e-7f, 1e-5f, 1e-4f, 0.001f, 1e5f, 1e6f, 1e7f, 1e10f, 1e20f, 1e38f, 9.999999e9f,
    FLT_MAX, -FLT_MAX, FLT_MIN, std::numeric_limits<float>::denorm_min(), 1.1754942e-38f, FLT_EPSILON,
    16777216.0f, 16777218.0f, 123456789.0f, 1234567.0f, 12345678.0f, 0x1p100f, 0x1p-100f, 0x1p-126f, 0x1p90f,
    8388608.0f, 0.5f, -0.0f, 0.0f, -1.5f, 3.4e38f, 7.0e-45f, 1.0e-44f, 2.5e-3f, 65504.0f};

const double kDoubles[] = {0.1, 0.3, 1e-7, 1e23, 5e-324, DBL_MAX, DBL_MIN, 0.30000000000000004, 123456789012345680.0,
                           9007199254740993.0, 1e21, 1e22, 0.5, 2.5, 1e15, 1e16, 1e17, 4.35, 0x1p-1022, 0x1p1000,
                           12.25, -0.0, 0.000123, 1234.5678};

template <class T>
std::string Text(T v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : "<error>";
}

template <class T>
std::string ReadBack(const std::string& text) {
    T v{};
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc()) return "<error>";
    char buf[64];
    if constexpr (sizeof(T) == 4) std::snprintf(buf, sizeof buf, "%08" PRIx32, std::bit_cast<std::uint32_t>(v));
    else std::snprintf(buf, sizeof buf, "%016" PRIx64, std::bit_cast<std::uint64_t>(v));
    return std::string(buf) + (r.ptr == text.data() + text.size() ? "" : " (stopped early)");
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "numbertext-prefs";
    for (float f : kFloats) {
        const std::string t = Text(f);
        std::printf("float %s -> %s\n", t.c_str(), ReadBack<float>(t).c_str());
    }
    for (double d : kDoubles) {
        const std::string t = Text(d);
        std::printf("double %s -> %s\n", t.c_str(), ReadBack<double>(t).c_str());
    }
    // Text from elsewhere: hand-edited files and command lines.
    for (const char* t : {"1e400", "-1e-400", "+1", " 1", "1e", "1.e5", ".5", "inf", "-nan", "0x10", "1e+05x"})
        std::printf("read %s -> %s\n", t, ReadBack<double>(t).c_str());

    std::filesystem::remove_all(dir);
    engine::PlayerPrefs::Open(dir);
    int n = 0;
    for (float f : kFloats) engine::PlayerPrefs::SetFloat("f" + std::to_string(n++), f);
    std::ifstream in(dir / "prefs.json", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::fwrite(file.data(), 1, file.size(), stdout);
    std::filesystem::remove_all(dir);
    return 0;
}
