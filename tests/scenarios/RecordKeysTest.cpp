// A run in the window moved by the keyboard alone, recorded with --record, replays in the
// headless runner to the same trace: the recording holds the stick as the game read it, not only
// while a finger holds it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/Args.h"
#include "app/Windowed.h"
#include "engine/Time.h"
#include "engine/platform/Log.h"
#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempAssets;
using testing_support::TraceLines;

namespace {

void PushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}

// The windowed game in a child process (its window, SDL and stored state stay there), played
// from another thread by key presses into SDL's event queue while it runs. Which frame a press
// lands in is up to the threads; the recording says which it was.
int RecordAWindowedRunByKeys(const std::vector<std::string>& words) {
    const pid_t child = fork();
    if (child == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<const char*> argv{"schildwacht"};
        for (const std::string& w : words) argv.push_back(w.c_str());
        int status = 1;
        try {
            const app::Args args = app::ParseArgs(static_cast<int>(argv.size()), argv.data());
            // The presses start once the first frame is on screen (the window's own log line says
            // so), not while the scene is still loading.
            static std::atomic<bool> playing{false};
            engine::log::AddListener([](engine::log::Level, const std::string& text) {
                if (text.rfind("Start-up: ", 0) == 0) playing = true;
            });
            std::thread keys([] {
                using namespace std::chrono_literals;
                for (int waited = 0; !playing && waited < 2000; ++waited) std::this_thread::sleep_for(5ms);
                // Paced by the game's frames, not the clock: a busy machine runs the window
                // slower than real time, and the presses must still span the same game time.
                // (A relaxed read of the main thread's counter: only its progress matters.)
                const auto frames = [] { return std::atomic_ref<long long>(engine::Time::frameCount).load(std::memory_order_relaxed); };
                const auto waitFrames = [&](long long n) {
                    const long long until = frames() + n;
                    for (int waited = 0; frames() < until && waited < 4000; ++waited) std::this_thread::sleep_for(2ms);
                };
                waitFrames(18);
                PushKey(SDLK_d, true);  // right
                waitFrames(36);
                PushKey(SDLK_UP, true);  // and up: a diagonal
                waitFrames(24);
                PushKey(SDLK_d, false);
                waitFrames(18);
                PushKey(SDLK_UP, false);
            });
            status = app::RunWindowedGame(args, std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
            keys.join();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        std::fflush(nullptr);
        _exit(status);
    }
    int raw = 0;
    if (child < 0 || waitpid(child, &raw, 0) != child) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(RecordKeys, AKeyDrivenWindowedRunReplaysHeadlessToAnIdenticalTrace) {
    TempAssets tmp;
    const std::string level = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets/scenes/level1.json";
    // Long enough that every press and release (96 frames from the first one) lands inside the
    // run's 180 frames.
    const int status = RecordAWindowedRunByKeys({"--scene-file", level, "--difficulty", "2", "--seconds", "3", "--record",
                                                 tmp.root() + "/rec.json", "--trace", tmp.root() + "/window.jsonl",
                                                 "--data-dir", tmp.root() + "/d1"});
    ASSERT_EQ(status, 0);
    const nlohmann::json recording = nlohmann::json::parse(ReadFile(tmp.root() + "/rec.json"));
    // The keys ramp the stick: many readings, the right one and the diagonal among them, and the
    // stick let go at the end.
    int right = 0, diagonal = 0;
    nlohmann::json last;
    for (const auto& a : recording["actions"]) {
        ASSERT_TRUE(a.contains("joystick")) << a;
        const double x = a["joystick"][0], y = a["joystick"][1];
        if (x > 0.99 && y < 0.01) ++right;
        if (x > 0.7 && y > 0.7) ++diagonal;
        last = a;
    }
    EXPECT_GE(right, 1) << recording.dump();
    EXPECT_GE(diagonal, 1) << recording.dump();
    EXPECT_EQ(last["joystick"], (nlohmann::json{0.0, 0.0})) << recording.dump();

    const auto replay = RunGame({"--headless", "--scene-file", level, "--difficulty", "2", "--frames", "180", "--script",
                                 tmp.root() + "/rec.json", "--trace", tmp.root() + "/replay.jsonl", "--data-dir",
                                 tmp.root() + "/d2"});
    ASSERT_EQ(replay.status, 0) << replay.output;
    EXPECT_EQ(ReadFile(tmp.root() + "/window.jsonl"), ReadFile(tmp.root() + "/replay.jsonl"));
    // The player walked right and up in both.
    const auto lines = TraceLines(tmp.root() + "/replay.jsonl");
    std::vector<nlohmann::json> watches;
    for (const auto& l : lines)
        if (l.contains("watch")) watches.push_back(l["watch"]["Player.position"]);
    ASSERT_GE(watches.size(), 2u);
    EXPECT_GT(watches.back()[0].get<double>() - watches.front()[0].get<double>(), 1.0) << lines.back();
    EXPECT_GT(watches.back()[1].get<double>() - watches.front()[1].get<double>(), 0.3) << lines.back();
}

}  // namespace
