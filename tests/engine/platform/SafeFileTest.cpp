// The crash-safe file module: a write reaches the disk before it replaces the old file, and
// what stands where a stored file belongs is read without blocking, throwing or guessing.
#include "engine/platform/SafeFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/StoredFiles.h"

namespace {

namespace fs = std::filesystem;
using engine::platform::ReadStoredFile;
using engine::platform::ReplaceFileSafely;
using engine::platform::StoredFileRead;

// What the flush hook saw: the target file's text at the moment of each flush.
struct SyncSeen {
    fs::path target;
    std::vector<std::string> targetAtSync;
    int fail = 0;  // errno to fail with, 0 to flush
};
SyncSeen& syncSeen() {
    static SyncSeen s;
    return s;
}

int RecordingSync(int fd) {
    std::ifstream in(syncSeen().target, std::ios::binary);
    syncSeen().targetAtSync.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (syncSeen().fail) {
        errno = syncSeen().fail;
        return -1;
    }
    return ::fsync(fd);
}

class SafeFile : public testing_support::StoredFileTest {
protected:
    void SetUp() override {
        StoredFileTest::SetUp();
        syncSeen() = {dir_ / "f.json", {}, 0};
        engine::platform::SetFileSyncForTesting(&RecordingSync);
    }
    void TearDown() override {
        engine::platform::SetFileSyncForTesting(nullptr);
        StoredFileTest::TearDown();
    }
};

TEST_F(SafeFile, AWriteIsFlushedBeforeItReplacesTheOldFile) {
    Write("f.json", "old");
    std::string error;
    ASSERT_TRUE(ReplaceFileSafely(dir_ / "f.json", "new", error)) << error;
    ASSERT_EQ(syncSeen().targetAtSync.size(), 1u) << "the temporary file is flushed once";
    EXPECT_EQ(syncSeen().targetAtSync[0], "old") << "flushed before the rename";
    EXPECT_EQ(Read("f.json"), "new");
    EXPECT_EQ(Listing(), std::set<std::string>{"f.json"});
}

TEST_F(SafeFile, AFailedFlushReplacesNothingAndSaysSo) {
    Write("f.json", "old");
    syncSeen().fail = EIO;
    std::string error;
    EXPECT_FALSE(ReplaceFileSafely(dir_ / "f.json", "new", error));
    EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
    EXPECT_EQ(Read("f.json"), "old");
    EXPECT_EQ(Listing(), std::set<std::string>{"f.json"}) << "no temporary file left";
}

TEST_F(SafeFile, WhatStandsWhereAStoredFileBelongsIsReadWithoutBlockingOrGuessing) {
    using Found = StoredFileRead::Found;
    const std::string cap(engine::platform::kMaxStoredFileBytes, ' ');
    Write("cap", cap);
    Write("over", cap + " ");
    fs::create_directory(dir_ / "dir");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    fs::create_symlink("nowhere", dir_ / "dangling");
    EXPECT_EQ(ReadStoredFile(dir_ / "absent").found, Found::Nothing);
    EXPECT_EQ(ReadStoredFile(dir_ / "cap").found, Found::Text);
    EXPECT_EQ(ReadStoredFile(dir_ / "cap").text.size(), cap.size());
    EXPECT_EQ(ReadStoredFile(dir_ / "over").found, Found::Damaged);
    EXPECT_EQ(ReadStoredFile(dir_ / "over").reason, "is larger than 1 MB");
    EXPECT_EQ(ReadStoredFile(dir_ / "dir").found, Found::InTheWay);
    EXPECT_EQ(ReadStoredFile(dir_ / "dir").reason, "is a directory");
    EXPECT_EQ(ReadStoredFile(dir_ / "pipe").found, Found::InTheWay) << "read, a pipe would wait for a writer";
    EXPECT_EQ(ReadStoredFile(dir_ / "dangling").found, Found::Damaged);
    EXPECT_FALSE(engine::platform::ReadWholeFile(dir_ / "dir").has_value());
}

}  // namespace
