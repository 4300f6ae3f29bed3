#pragma once
// A fresh data folder per test, the error lines logged meanwhile, and the awkward things a
// hostile or crashed run leaves where a stored file belongs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/Log.h"

namespace testing_support {

namespace fs = std::filesystem;

// Stands for "a directory in the file's place" in a table of file contents.
inline const std::string kDirectory = "<a directory>";

class StoredFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        static int counter = 0;
        dir_ = fs::temp_directory_path() /
               ("schildwacht-stored-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        listener_ = engine::log::AddListener([this](engine::log::Level level, const std::string& line) {
            if (level == engine::log::Level::Error) errors_.push_back(line);
        });
    }
    void TearDown() override {
        engine::log::RemoveListener(listener_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Empties the folder and puts TEXT (or a directory) where NAME belongs.
    void Fresh(const std::string& name, const std::string& text) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        errors_.clear();
        if (text == kDirectory) fs::create_directories(dir_ / name / "inside");
        else Write(name, text);
    }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::set<std::string> Listing() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }
    // COUNT temporary files of NAME as runs that were killed before their rename leave them.
    void LeaveTemporariesOfKilledRuns(const std::string& name, int count) const {
        for (int i = 0; i < count; ++i) Write(name + ".tmp-" + std::to_string(DeadPid()), "{\"half\": ");
    }
    // After the store's open: the file as NAME's store must have handled TEXT. A directory stays
    // where it was; a file is moved aside byte for byte; either way one error line names it.
    void ExpectOneLineAndKept(const std::string& name, const std::string& text, const std::string& mentions,
                              const std::string& what) {
        ASSERT_EQ(errors_.size(), 1u) << what << (errors_.empty() ? "" : ": " + errors_[0]);
        EXPECT_NE(errors_[0].find((dir_ / name).string()), std::string::npos) << what << ": " << errors_[0];
        EXPECT_NE(errors_[0].find(mentions), std::string::npos) << what << ": " << errors_[0];
        if (text == kDirectory) {
            EXPECT_TRUE(fs::is_directory(dir_ / name / "inside")) << what;
            EXPECT_FALSE(fs::exists(dir_ / (name + ".damaged-1"))) << what;
        } else {
            EXPECT_FALSE(fs::exists(dir_ / name)) << what;
            EXPECT_TRUE(Read(name + ".damaged-1") == text) << what << ": moved aside byte for byte";
        }
    }

    // A pid that no process has: a child that has already been reaped.
    static int DeadPid() {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    fs::path dir_;
    std::vector<std::string> errors_;

private:
    int listener_ = 0;
};

// Valid JSON of the given object text, padded with spaces to just over the stored-file cap.
inline std::string Oversize(const std::string& object) {
    return object + std::string(1024 * 1024 + 1 - object.size(), ' ');
}

}  // namespace testing_support
