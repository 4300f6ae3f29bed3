// soundgen: turns sound parameter files (JSON) into 16-bit mono WAV files.
//   soundgen --out <dir> <params.json>...
// Writes <dir>/<basename>.wav for every parameter file. Exit code 0 on success,
// 1 if any file failed, 2 on a usage error.
#include "Synth.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void usage(std::ostream& os) {
    os << "usage: soundgen --out <dir> <params.json>...\n"
          "Synthesises <dir>/<basename>.wav from each parameter file.\n";
}

// Returns false when the file cannot be opened. An empty file still yields true with empty text,
// so it is left to the parser to reject.
bool readFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return static_cast<bool>(in) || in.eof();
}

// Written next to the target and renamed, so a failed run never leaves a truncated WAV
// that a later incremental build would take for up to date.
bool writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    fs::path tmp = path;
    // Appends to the file name instead of adding a path component: "laser.wav" becomes
    // "laser.wav.tmp" in the same directory, so the rename stays within one directory.
    tmp += ".tmp";
    {
        // The inner block destroys the stream, and so closes the file, before the rename; Windows
        // can refuse to rename a file that is still open. A failed open also ends up in the check
        // after the write.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        error = "cannot rename " + tmp.string() + " to " + path.string() + ": " + ec.message();
        // Reuses ec, so the message has to be built first. A failed removal is ignored.
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    fs::path outDir;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(std::cout);
            return 0;
        }
        if (arg == "--out") {
            if (i + 1 >= argc) {
                std::cerr << "soundgen: --out needs a directory\n";
                return 2;
            }
            // Steps past the value so the loop doesn't take it for an input. If --out is repeated,
            // the last one wins.
            outDir = argv[++i];
        } else if (arg.starts_with("-")) {
            std::cerr << "soundgen: unknown option '" << arg << "'\n";
            usage(std::cerr);
            return 2;
        } else {
            inputs.emplace_back(arg);
        }
    }
    if (outDir.empty() || inputs.empty()) {
        usage(std::cerr);
        return 2;
    }

    std::error_code ec;
    // Creates missing parents too; a directory that already exists is not an error.
    fs::create_directories(outDir, ec);
    if (ec) {
        std::cerr << "soundgen: cannot create " << outDir.string() << ": " << ec.message() << "\n";
        return 1;
    }

    int failures = 0;
    std::set<std::string> names;
    for (const fs::path& input : inputs) {
        const std::string name = input.stem().string();
        auto error = [&](const std::string& message) {
            std::cerr << "soundgen: error: " << input.string() << ": " << message << "\n";
            ++failures;
        };
        // Inputs from different directories can share a stem: a/laser.json and b/laser.json both
        // map to laser.wav. The first claims the name, even if it fails later, and the second is
        // reported instead of overwriting it.
        if (!names.insert(name).second) {
            error("another parameter file also makes " + name + ".wav");
            continue;
        }
        std::string text;
        if (!readFile(input, text)) {
            error("cannot read the file");
            continue;
        }
        std::vector<std::uint8_t> wav;
        try {
            wav = soundgen::synthesise(text);
        } catch (const soundgen::ParamError& e) {
            error(e.what());
            continue;
        }
        std::string writeError;
        if (!writeFile(outDir / (name + ".wav"), wav, writeError)) error(writeError);
    }
    // Returning the count itself would make two failures look like a usage error.
    return failures == 0 ? 0 : 1;
}
