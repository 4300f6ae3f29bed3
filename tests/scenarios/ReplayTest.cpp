// A bot run recorded in the window (offscreen) replays in the headless runner to the same
// trace, line for line: the window runs the world at the runner's fixed frame time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempAssets;
using testing_support::TraceLines;

namespace {

TEST(Replay, AWindowedBotRunRecordedReplaysHeadlessToAnIdenticalTrace) {
    TempAssets tmp;
    const std::string level = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/level1.json";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The offscreen window loads the GL stack with dlopen, whose blocks a sanitizer build's leak
    // checker cannot name; every other check stays on.
    const char* asanWas = std::getenv("ASAN_OPTIONS");
    const std::string asan = asanWas ? asanWas : "";
    setenv("ASAN_OPTIONS", (asan.empty() ? std::string("detect_leaks=0") : asan + ":detect_leaks=0").c_str(), 1);
    const auto window = RunGame({"--autopilot", "--scene-file", level, "--difficulty", "2", "--seconds", "3", "--record",
                                 tmp.root() + "/rec.json", "--trace", tmp.root() + "/window.jsonl", "--data-dir",
                                 tmp.root() + "/d1"});
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    if (asanWas) setenv("ASAN_OPTIONS", asan.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(window.status, 0) << window.output;
    const std::string recording = ReadFile(tmp.root() + "/rec.json");
    // The bot moved the stick and pressed a button; the recording holds both.
    EXPECT_NE(recording.find("\"joystick\""), std::string::npos) << recording;
    EXPECT_NE(recording.find("\"click\": \"PlayerUI/DashButton\""), std::string::npos) << recording;

    const auto replay = RunGame({"--headless", "--scene-file", level, "--difficulty", "2", "--frames", "180", "--script",
                                 tmp.root() + "/rec.json", "--trace", tmp.root() + "/replay.jsonl", "--data-dir",
                                 tmp.root() + "/d2"});
    ASSERT_EQ(replay.status, 0) << replay.output;
    const std::string a = ReadFile(tmp.root() + "/window.jsonl"), b = ReadFile(tmp.root() + "/replay.jsonl");
    EXPECT_EQ(a, b);
    // Not two empty files: the player walked, and the end was reached in both.
    const auto lines = TraceLines(tmp.root() + "/replay.jsonl");
    ASSERT_GE(lines.size(), 6u);
    EXPECT_TRUE(lines.back().contains("end"));
    const auto& last = lines[lines.size() - 2];
    ASSERT_TRUE(last.contains("watch")) << last;
    EXPECT_GT(last["watch"]["Player.position"][0].get<double>(), 5.0) << last;
}

}  // namespace
