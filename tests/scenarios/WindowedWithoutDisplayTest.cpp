// The windowed game on a machine with no display: SDL would fall back to drawing into memory
// and the game would run unseen for ever. It stops at once with one line that points to
// --headless, unless that invisible driver was asked for by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::ShellQuote;
using testing_support::TempAssets;

namespace {

struct Outcome {
    int status = -1;
    std::vector<std::string> ownLines;  // our lines ("schildwacht: ..."), not the libraries'
};

// Runs the windowed game with no display in reach; `driver` is SDL_VIDEODRIVER (empty: unset).
// A run that got past the display check ends on the broken scene, so no run waits for a window.
Outcome RunWithoutDisplay(const std::string& driver, const TempAssets& dir) {
    const std::string scene = dir.Write("broken.json", "{");
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy";
    if (!driver.empty()) {
        cmd += " SDL_VIDEODRIVER=" + ShellQuote(driver);
        // A window on the offscreen driver loads the GL stack with dlopen, which leaves blocks
        // the leak checker of a sanitizer build cannot even name; every other check stays on.
        cmd += " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"";
    }
    cmd += " timeout 30 " + ShellQuote(SCHILDWACHT_BINARY) + " --scene-file " + ShellQuote(scene) + " --data-dir " +
           ShellQuote(dir.root() + "/data") + " 2>&1";
    Outcome out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int raw = pclose(p);
    out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("schildwacht: ", 0) == 0) out.ownLines.push_back(line);
    return out;
}

TEST(WindowedGame, WithoutADisplayItStopsAndPointsToHeadless) {
    TempAssets dir;
    const Outcome r = RunWithoutDisplay("", dir);
    EXPECT_EQ(r.status, 1) << "124 means it ran on unseen until killed";
    ASSERT_EQ(r.ownLines.size(), 1u);
    EXPECT_NE(r.ownLines[0].find("no display"), std::string::npos) << r.ownLines[0];
    EXPECT_NE(r.ownLines[0].find("--headless"), std::string::npos) << r.ownLines[0];
    EXPECT_FALSE(std::filesystem::exists(dir.root() + "/data")) << "nothing stored was touched";
}

TEST(WindowedGame, AnInvisibleDriverAskedForByNameRuns) {
    for (const std::string driver : {"offscreen", "x11,offscreen", "dummy"}) {
        SCOPED_TRACE(driver);
        TempAssets dir;
        const Outcome r = RunWithoutDisplay(driver, dir);
        EXPECT_EQ(r.status, 1);
        ASSERT_EQ(r.ownLines.size(), 1u);
        EXPECT_NE(r.ownLines[0].find("broken.json"), std::string::npos) << "it got to the scene: " << r.ownLines[0];
    }
}

}  // namespace
