// What a failing or interrupted preference write leaves on disk: the previous file, whole.
#include "engine/platform/PlayerPrefs.h"

#include "engine/platform/Log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

// Renames whose target contains this text fail with EACCES (empty: none fail).
std::string g_failRenameTo;
int g_failedRenames = 0;

}  // namespace

// Every rename in this program comes through here, whichever of the three calls the store
// uses, so a test can make one fail the way a full or read-only disk would, as any user (root
// included).
namespace {
int Rename(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    if (!g_failRenameTo.empty() && std::string_view(to).find(g_failRenameTo) != std::string_view::npos) {
        ++g_failedRenames;
        errno = EACCES;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}
}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept { return Rename(AT_FDCWD, from, AT_FDCWD, to, 0); }
extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    return Rename(fromDir, from, toDir, to, 0);
}
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    return Rename(fromDir, from, toDir, to, flags);
}

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Files written from here on may grow to `bytes` at most; a longer write fails (EFBIG) or,
// with the signal at its default, kills the process.
void LimitFileSize(rlim_t bytes) {
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
}
void LiftFileSizeLimit() {
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &r);
}

class PrefsDurability : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("schildwacht-prefs-durability-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(dir_);
        listener_ = engine::log::AddListener([this](engine::log::Level level, const std::string& line) {
            if (level == engine::log::Level::Error) errors_.push_back(line);
        });
        g_failRenameTo.clear();
        g_failedRenames = 0;
    }
    void TearDown() override {
        g_failRenameTo.clear();
        LiftFileSizeLimit();
        engine::log::RemoveListener(listener_);
        PlayerPrefs::OpenInMemory();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path File() const { return dir_ / "prefs.json"; }

    // A stored file with a few values, and its exact text.
    std::string StoreSomething() {
        PlayerPrefs::Open(dir_);
        PlayerPrefs::SetInt("Difficulty", 2);
        PlayerPrefs::SetFloat("Highscore1", 61.25f);
        errors_.clear();
        return ReadText(File());
    }
    // The next write's text is far longer than the previous file.
    static void WriteSomethingLong() {
        for (int i = 0; i < 20; ++i) PlayerPrefs::SetInt("isDone" + std::to_string(i), 1);
    }
    static void CrashWhileWriting() {
        rlimit noCore{};
        ::setrlimit(RLIMIT_CORE, &noCore);
        LimitFileSize(24);
        WriteSomethingLong();
        std::_Exit(0);
    }
    void ExpectPreviousFileReadable(const std::string& before) {
        EXPECT_EQ(ReadText(File()), before) << "the previous file must stay as it was";
        PlayerPrefs::OpenInMemory();
        PlayerPrefs::Open(dir_);
        EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 2);
        EXPECT_EQ(PlayerPrefs::GetFloat("Highscore1"), 61.25f);
    }

    fs::path dir_;
    int listener_ = 0;
    std::vector<std::string> errors_;
};

TEST_F(PrefsDurability, AWriteCutOffMidWayLeavesThePreviousFileWhole) {
    const std::string before = StoreSomething();
    // The process dies in the middle of writing, as on a crash or a pulled plug.
    EXPECT_EXIT(CrashWhileWriting(), ::testing::KilledBySignal(SIGXFSZ), "");
    ExpectPreviousFileReadable(before);
}

TEST_F(PrefsDurability, AWriteThatFailsBeforeTheRenameLeavesThePreviousFile) {
    enum class Failure { Write, Rename };
    for (Failure failure : {Failure::Write, Failure::Rename}) {
        SCOPED_TRACE(failure == Failure::Write ? "write fails" : "rename fails");
        const std::string before = StoreSomething();
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        if (failure == Failure::Write) LimitFileSize(24);
        else g_failRenameTo = "prefs.json";
        PlayerPrefs::SetInt("Difficulty", 5);
        LiftFileSizeLimit();
        g_failRenameTo.clear();
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 5) << "the value still holds for this run";
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("not saved"), std::string::npos) << errors_[0];
        EXPECT_EQ(Listing(dir_), std::set<std::string>{"prefs.json"}) << "no half-written temporary file is left";
        ExpectPreviousFileReadable(before);
        PlayerPrefs::OpenInMemory();
        fs::remove_all(dir_);
        errors_.clear();
    }
}

TEST_F(PrefsDurability, ADamagedFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    fs::create_directories(dir_);
    const std::string damaged = R"({"version":1,"ints":{"Difficulty":2},"floats":{"Highscore1":6)";
    std::ofstream(File(), std::ios::binary) << damaged;
    g_failRenameTo = ".damaged-";
    PlayerPrefs::Open(dir_);
    g_failRenameTo.clear();
    ASSERT_EQ(g_failedRenames, 1) << "the store must have tried to move the file aside";
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("could not be moved aside"), std::string::npos) << errors_[0];

    PlayerPrefs::SetInt("Difficulty", 3);
    PlayerPrefs::SetFloat("Highscore1", 1.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("Difficulty"), 3) << "values still work for this run";
    EXPECT_EQ(ReadText(File()), damaged) << "the only copy of the player's data was written over";
    EXPECT_EQ(Listing(dir_), std::set<std::string>{"prefs.json"});
    EXPECT_EQ(errors_.size(), 1u) << "no save is attempted, so none fails";
}

}  // namespace
