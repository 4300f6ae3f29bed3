#pragma once
// Shared by the fuzz harnesses: a scratch asset folder per process whose templates, sprites,
// animations and config are the game's own, so fuzzed scenes can use everything real scenes use.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

namespace fs = std::filesystem;

inline fs::path ScratchDir(const char* what) {
    const char* base = std::getenv("SCHILDWACHT_FUZZ_TMP");
    fs::path dir = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                   ("schildwacht-fuzz-" + std::string(what) + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// DIR/scenes (fresh), DIR/templates (links to the game's templates plus the fuzzed one), and
// links to the game's sprites, animations, sounds and config.
inline fs::path AssetFolder() {
    static const fs::path root = [] {
        const fs::path dir = ScratchDir("assets");
        const fs::path game = fs::path(SCHILDWACHT_SOURCE_DIR) / "assets";
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
        std::error_code ec;
        for (const char* sub : {"sprites", "animations", "sounds", "config"})
            fs::create_directory_symlink(game / sub, dir / sub, ec);
        for (const auto& t : fs::directory_iterator(game / "templates", ec))
            fs::create_symlink(t.path(), dir / "templates" / t.path().filename(), ec);
        std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": ["fuzz.json"]})";
        return dir;
    }();
    return root;
}

inline void WriteFile(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz
