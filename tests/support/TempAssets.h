/*
 * Creates a randomly named folder under the system's temp directory, writes files into it on
 * request and deletes it with the object. The scene loader's cache is cleared at both ends, so no
 * test starts with scenes cached by another.
 */
#pragma once
// A throw-away asset folder (scenes/, templates/) for tests that load files.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/io/SceneLoader.h"

namespace testing_support {

class TempAssets {
public:
    TempAssets() {
        std::random_device rd;
        root_ = std::filesystem::temp_directory_path() / ("schildwacht-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(root_ / "scenes");
        std::filesystem::create_directories(root_ / "templates");
        engine::SceneLoader::ClearCache();
    }
    ~TempAssets() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, ec);
        engine::SceneLoader::ClearCache();
    }
    // A copy would delete the same folder twice.
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    std::string root() const { return root_.string(); }
    std::string Write(const std::string& relative, const std::string& text) const {
        const auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes with this statement, before the path is returned.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

private:
    std::filesystem::path root_;
};

}  // namespace testing_support
