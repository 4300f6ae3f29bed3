// `cmake --install` of this build: the installed game is stripped of the debug information the
// build keeps, without --strip being asked for, and still runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ShellQuote;

// The output of a shell command (stdout and stderr).
std::string Shell(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int raw = pclose(p);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

bool HasDebugInfo(const std::string& file) {
    int status = -1;
    const std::string sections = Shell("readelf -S " + ShellQuote(file), &status);
    EXPECT_EQ(status, 0) << sections;
    return sections.find(".debug_") != std::string::npos;
}

TEST(Install, APlainInstallStripsTheGameAndLeavesTheBuildAsItWas) {
    int status = -1;
    if (Shell("command -v cmake && command -v readelf", &status).empty() || status != 0)
        GTEST_SKIP() << "no cmake or readelf on this machine";
    const fs::path built = SCHILDWACHT_BINARY;
    if (!HasDebugInfo(built.string())) GTEST_SKIP() << "this build has no debug information to strip";
    testing_support::TempAssets tmp;
    const std::string prefix = tmp.root() + "/prefix";
    const std::string out =
        Shell("cmake --install " + ShellQuote(built.parent_path().string()) + " --prefix " + ShellQuote(prefix), &status);
    ASSERT_EQ(status, 0) << out;
    const std::string installed = prefix + "/bin/" + built.filename().string();
    ASSERT_TRUE(fs::exists(installed)) << out;
    EXPECT_FALSE(HasDebugInfo(installed));
    EXPECT_LT(fs::file_size(installed), fs::file_size(built));
    EXPECT_TRUE(HasDebugInfo(built.string())) << "the build keeps its debug information";
    EXPECT_EQ(Shell(ShellQuote(installed) + " --version", &status), "schildwacht " SCHILDWACHT_VERSION "\n");
    EXPECT_EQ(status, 0);
}

}  // namespace
