// The developer script on a fresh machine: every command that builds installs the packages
// first, so CMake never runs before Box2D and the rest are there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "support/RunBinary.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ShellQuote;

// A copy of `dev` in a scratch folder, with stand-ins for the package tools and the build
// tools that only record their calls. dpkg-query reports nothing installed: a fresh machine.
class DevScript {
public:
    DevScript() {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("schildwacht-dev-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_ / "bin");
        fs::copy_file(fs::path(SCHILDWACHT_SOURCE_DIR) / "dev", root_ / "dev");
        Stub("dpkg-query", "exit 1");
        Stub("sudo", "exec \"$@\"");
        Stub("apt-get", "echo \"apt-get $1\" >> \"$DEV_CALLS\"");
        Stub("cmake", "echo cmake \"$@\" >> \"$DEV_CALLS\"");
        Stub("ctest", "echo ctest >> \"$DEV_CALLS\"");
    }
    ~DevScript() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    DevScript(const DevScript&) = delete;
    DevScript& operator=(const DevScript&) = delete;

    // Runs `./dev COMMAND` and returns the recorded calls, one per line.
    // `env` goes before the command, as in "CI=true".
    std::string Run(const std::string& command, int* status, const std::string& env = "") const {
        const std::string calls = (root_ / "calls").string();
        const std::string cmd = "cd " + ShellQuote(root_.string()) + " && " + env + " DEV_CALLS=" + ShellQuote(calls) +
                                " PATH=" + ShellQuote((root_ / "bin").string()) + ":\"$PATH\" bash ./dev " +
                                command + " >/dev/null 2>&1";
        const int raw = std::system(cmd.c_str());
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return ReadFile(calls);
    }

private:
    void Stub(const std::string& name, const std::string& body) const {
        const fs::path p = root_ / "bin" / name;
        std::ofstream(p) << "#!/usr/bin/env bash\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
    }
    fs::path root_;
};

class DevScriptCommands : public ::testing::TestWithParam<const char*> {};

TEST_P(DevScriptCommands, InstallPackagesBeforeConfiguring) {
    DevScript dev;
    int status = -1;
    const std::string calls = dev.Run(GetParam(), &status);
    EXPECT_EQ(status, 0) << calls;
    const auto install = calls.find("apt-get install");
    const auto configure = calls.find("cmake");
    ASSERT_NE(install, std::string::npos) << "no package install before building:\n" << calls;
    ASSERT_NE(configure, std::string::npos) << calls;
    EXPECT_LT(install, configure) << calls;
}

INSTANTIATE_TEST_SUITE_P(Dev, DevScriptCommands, ::testing::Values("build", "test"));

// On CI the tests are built with warnings as errors; elsewhere a warning stays a warning.
TEST(DevScript, TestsOnCiFailOnWarnings) {
    for (const bool ci : {false, true}) {
        SCOPED_TRACE(ci ? "CI=true" : "no CI");
        DevScript dev;
        int status = -1;
        const std::string calls = dev.Run("test", &status, ci ? "CI=true" : "env -u CI");
        EXPECT_EQ(status, 0) << calls;
        EXPECT_EQ(calls.find("-DSCHILDWACHT_WERROR=ON") != std::string::npos, ci) << calls;
    }
}

// The game it installs is stripped; build/ keeps its debug information.
TEST(DevScript, InstallInstallsTheGameStripped) {
    DevScript dev;
    int status = -1;
    const std::string calls = dev.Run("install /nowhere", &status);
    EXPECT_EQ(status, 0) << calls;
    EXPECT_NE(calls.find("cmake --install build --prefix /nowhere --strip"), std::string::npos) << calls;
}

}  // namespace
