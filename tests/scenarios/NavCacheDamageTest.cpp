// The game itself with a damaged navigation mesh cache: the first level still plays, the damage
// is one error line in the trace, and the entry is sound again afterwards.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "support/NavCacheEntry.h"
#include "support/RunBinary.h"

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TraceLines;
namespace fs = std::filesystem;

namespace {

// XDG_CACHE_HOME pointed into a temporary folder for the runs the test starts.
class NavCacheDamage : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("schildwacht-navcache-run-" + std::to_string(rd()));
        fs::create_directories(root_);
        if (const char* was = std::getenv("XDG_CACHE_HOME")) saved_ = was;
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) ::setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    testing_support::RunResult Play(const std::string& trace) {
        return RunGame({"--headless", "--scene", "1", "--seconds", "2", "--data-dir", (root_ / "data").string(),
                        "--trace", (root_ / trace).string()});
    }
    fs::path root_;
    std::optional<std::string> saved_;
};

std::vector<std::string> ErrorTexts(const std::string& trace) {
    std::vector<std::string> out;
    for (const auto& l : TraceLines(trace))
        if (l.contains("log") && l["log"] == "error") out.push_back(l["text"]);
    return out;
}

}  // namespace

TEST_F(NavCacheDamage, TheFirstLevelPlaysWithADamagedEntryAndTheEntryIsMended) {
    const auto first = Play("first.jsonl");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_TRUE(ErrorTexts((root_ / "first.jsonl").string()).empty());
    const fs::path dir = root_ / "cache" / "schildwacht";
    ASSERT_TRUE(fs::is_directory(dir));
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path());
    ASSERT_EQ(entries.size(), 1u) << "the first level has one mesh";
    const fs::path file = entries[0];
    const std::string good = ReadFile(file.string());

    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"a million polygons, checksum fitting",
         [&] {
             std::string b = good;
             testing_support::EditNavEntryHeader(b, [](dtMeshHeader& h) { h.polyCount = 1000000; });
             testing_support::ResealNavEntry(b);
             std::ofstream(file, std::ios::binary | std::ios::trunc) << b;
         }},
        {"a flipped byte in the middle",
         [&] {
             std::string b = good;
             b[b.size() / 2] ^= 0x40;
             std::ofstream(file, std::ios::binary | std::ios::trunc) << b;
         }},
        {"a folder in its place",
         [&] {
             fs::remove(file);
             fs::create_directories(file / "inside");
         }},
    };
    int run = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        d.apply();
        const std::string trace = (root_ / ("run" + std::to_string(++run) + ".jsonl")).string();
        const auto r = Play("run" + std::to_string(run) + ".jsonl");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto lines = TraceLines(trace);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["end"]["scene"], 1) << "the level played to the end";
        const auto errors = ErrorTexts(trace);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
        EXPECT_TRUE(ReadFile(file.string()) == good) << "replaced by a sound entry";
    }
}
