// Fuzzes the command line's parsing: the input is split at NUL bytes into the arguments after
// the program's name. Parsing may refuse (std::invalid_argument with a reason); what it accepts
// keeps the rules the runner relies on. Only parsed, never run: a fuzzed --trace, --data-dir,
// --record or --screenshot stays a string and nothing is written anywhere.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Args.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words{"schildwacht"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    app::Args a;
    try {
        a = app::ParseArgs(static_cast<int>(argv.size()), argv.data());
    } catch (const std::invalid_argument& e) {
        Check(*e.what() != '\0');  // every refusal says why
        return 0;
    }
    Check(!(a.sceneIndex && a.sceneFile));
    Check(!(a.seconds && a.frames));
    if (a.sceneIndex) Check(*a.sceneIndex >= 0);
    if (a.seconds) Check(std::isfinite(*a.seconds) && *a.seconds > 0 && *a.seconds <= 86400);
    if (a.seconds) Check(*a.seconds / a.dt <= 1e8);
    if (a.frames) Check(*a.frames >= 1 && *a.frames <= 100000000);
    Check(std::isfinite(a.dt) && a.dt >= 1e-4 && a.dt <= 1);
    if (a.screenshotAt) Check(a.screenshot.has_value() && std::isfinite(*a.screenshotAt) && *a.screenshotAt >= 0);
    if (a.difficulty) Check(*a.difficulty >= 1 && *a.difficulty <= 3);
    if (!a.headless) Check(!a.frames && !a.script && !a.screenshot);
    if (a.record) Check(!a.headless);
    if (a.fromMenu) Check(a.autopilot && !a.sceneIndex && !a.sceneFile);
    return 0;
}
