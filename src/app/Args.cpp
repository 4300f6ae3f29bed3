#include "app/Args.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "game/shared/Difficulty.h"

namespace app {
namespace {

// Returns the word after the option and moves the caller's index onto it, so the loop's own ++i
// goes on to the next option. The word is taken as it stands, even with a leading dash: "--scene
// -1" gets as far as the range check in Integer and is refused there.
std::string Need(int& i, int argc, const char* const* argv) {
    if (i + 1 >= argc) throw std::invalid_argument(std::string(argv[i]) + " needs a value");
    return argv[++i];
}

// A number in [min, max], or (min, max] when above is set. NaN and infinities never fit.
double Number(const std::string& flag, const std::string& text, double min, double max, bool above, const char* range) {
    double v = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale, so the decimal separator is a point on every machine. It
    // skips no leading blanks and takes no plus sign.
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // Parsing must consume the whole text: "10s" stops at the s and is refused. Empty text and
    // values too large for a double set ec.
    if (ec != std::errc() || p != end) throw std::invalid_argument(flag + " expects a number, got '" + text + "'");
    // Written as the negation of "fits" because comparisons with NaN are false: a test for v < min
    // or v > max would let NaN through. With above set, "--seconds 0" fails, while
    // "--screenshot-at 0" passes.
    if (!((above ? v > min : v >= min) && v <= max))
        throw std::invalid_argument(flag + " must be in " + range + ", got '" + text + "'");
    return v;
}

// Whole numbers from min to max, both included. "1.5" is refused because parsing stops at the
// point, and a number too big for long long because ec is set. ParseArgs narrows some results to
// int, so the limits it passes there must fit one.
long long Integer(const std::string& flag, const std::string& text, long long min, long long max) {
    long long v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) throw std::invalid_argument(flag + " expects a whole number, got '" + text + "'");
    if (v < min || v > max)
        throw std::invalid_argument(flag + " must be a whole number from " + std::to_string(min) + " to " +
                                    std::to_string(max) + ", got '" + text + "'");
    return v;
}

// 1-3 or the difficulty's name, in any case.
int Difficulty(const std::string& flag, const std::string& text) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int d = game::Simple; d <= game::Nightmare; ++d)
        if (lower == game::DifficultyLabel(d)) return d;
    long long v = 0;
    const char* end = text.data() + text.size();
    if (auto [p, ec] = std::from_chars(text.data(), end, v); ec == std::errc() && p == end)
        return static_cast<int>(Integer(flag, text, game::Simple, game::Nightmare));
    throw std::invalid_argument(flag + " expects 1, 2, 3 or simple, normal, nightmare, got '" + text + "'");
}

constexpr double kMaxSeconds = 86400;       // a day of game time
// Limits --frames directly, and --seconds through its quotient with --dt.
constexpr long long kMaxFrames = 100000000;  // 1e8

}  // namespace

Args ParseArgs(int argc, const char* const* argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string f = argv[i];
        if (f == "--headless") a.headless = true;
        else if (f == "--scene") a.sceneIndex = static_cast<int>(Integer(f, Need(i, argc, argv), 0, 1000000));
        else if (f == "--scene-file") a.sceneFile = Need(i, argc, argv);
        else if (f == "--seconds") a.seconds = Number(f, Need(i, argc, argv), 0, kMaxSeconds, true, "(0, 86400]");
        else if (f == "--frames") a.frames = Integer(f, Need(i, argc, argv), 1, kMaxFrames);
        else if (f == "--dt") a.dt = Number(f, Need(i, argc, argv), 1e-4, 1, false, "[0.0001, 1]");
        else if (f == "--script") a.script = Need(i, argc, argv);
        else if (f == "--data-dir") a.dataDir = Need(i, argc, argv);
        else if (f == "--trace") a.trace = Need(i, argc, argv);
        else if (f == "--screenshot") a.screenshot = Need(i, argc, argv);
        else if (f == "--screenshot-at") a.screenshotAt = Number(f, Need(i, argc, argv), 0, kMaxSeconds, false, "[0, 86400]");
        else if (f == "--assets") a.assets = Need(i, argc, argv);
        else if (f == "--phone") a.phone = true;
        else if (f == "--fullscreen") a.fullscreen = true;
        else if (f == "--offline") a.offline = true;
        else if (f == "--autopilot") a.autopilot = true;
        else if (f == "--from-menu") a.fromMenu = true;
        else if (f == "--difficulty") a.difficulty = Difficulty(f, Need(i, argc, argv));
        else if (f == "--record") a.record = Need(i, argc, argv);
        else if (f == "--verify") a.verify = Need(i, argc, argv);
        else if (f == "--help" || f == "-h") a.help = true;
        else if (f == "--version") a.version = true;
        else throw UnknownArgument("unknown argument '" + f + "'");
    }
    if (a.sceneIndex && a.sceneFile) throw std::invalid_argument("give --scene or --scene-file, not both");
    if (a.seconds && a.frames) throw std::invalid_argument("give --seconds or --frames, not both");
    if (a.seconds && *a.seconds / a.dt > static_cast<double>(kMaxFrames))
        throw std::invalid_argument("--seconds at this --dt runs more than 1e8 frames");
    if (!a.headless) {
        for (auto [set, name] : {std::pair{a.frames.has_value(), "--frames"},
                                 {a.script.has_value(), "--script"},
                                 {a.screenshot.has_value(), "--screenshot"}})
            if (set) throw std::invalid_argument(std::string(name) + " needs --headless");
    }
    if (a.record && a.headless) throw std::invalid_argument("--record is for the window (the headless runner replays with --script)");
    if (a.verify && !a.headless) throw std::invalid_argument("--verify needs --headless");
    if (a.verify && (a.autopilot || a.script || a.sceneIndex || a.sceneFile))
        throw std::invalid_argument("--verify replays the run's own level and inputs: give no scene, script or --autopilot");
    if (a.fromMenu && !a.autopilot) throw std::invalid_argument("--from-menu needs --autopilot");
    if (a.fromMenu && (a.sceneIndex || a.sceneFile)) throw std::invalid_argument("give --from-menu or a scene, not both");
    if (a.autopilot && a.script) throw std::invalid_argument("give --autopilot or --script, not both");
    if (a.screenshotAt && !a.screenshot) throw std::invalid_argument("--screenshot-at needs --screenshot");
    if (a.screenshot && std::filesystem::path(*a.screenshot).extension() != ".png")
        throw std::invalid_argument("--screenshot must name a .png file");
    return a;
}

const char* Usage() {
    return "usage: schildwacht [--scene INDEX | --scene-file PATH] [--data-dir DIR] [--offline] [--phone] [--fullscreen]\n"
           "                   [--autopilot] [--difficulty D] [--record FILE] [--trace FILE] [--seconds S]\n"
           "       schildwacht --headless [--scene INDEX | --scene-file PATH] [--seconds S | --frames N]\n"
           "                   [--dt SECONDS] [--script FILE] [--data-dir DIR] [--offline] [--phone] [--trace FILE]\n"
           "                   [--screenshot FILE.png [--screenshot-at SECONDS]] [--assets DIR]\n"
           "       schildwacht [--headless] --autopilot [--scene INDEX | --scene-file PATH | --from-menu] [--difficulty D]\n"
           "       schildwacht --headless --verify RUN.json\n"
           "\n"
           "  --scene INDEX         start in the scene of the build list (0 the main menu, 1-5 the levels)\n"
           "  --scene-file PATH     start in a scene file (its assets folder is used)\n"
           "  --data-dir DIR        keep saves in DIR (default $XDG_DATA_HOME/schildwacht)\n"
           "  --assets DIR          the game's assets folder (default: found beside the program)\n"
           "  --offline             adverts fail to load, as without a network\n"
           "  --phone               open a phone-like 1600x720 window (headless: render at 1600x720)\n"
           "  --fullscreen          start in fullscreen\n"
           "  --headless            run without window or sound, at a fixed frame time\n"
           "  --seconds S           headless: run S seconds of frames (default 10)\n"
           "  --frames N            headless: run N frames\n"
           "  --dt SECONDS          headless: the frame time (default 1/60)\n"
           "  --script FILE         headless: input actions and watches (docs/headless.md)\n"
           "  --trace FILE          headless: write the trace, one JSON object per line\n"
           "  --screenshot FILE.png headless: render a frame to a PNG\n"
           "  --screenshot-at S     headless: when to take it (default: the last frame)\n"
           "  --autopilot           the bot plays: a level to its exit (headless: a summary line per level;\n"
           "                        non-zero exit when a level is not finished in 10 minutes of game time)\n"
           "  --from-menu           autopilot: start at the main menu and play on to the credits\n"
           "  --difficulty D        store difficulty D (1 or simple, 2 or normal, 3 or nightmare) before the first scene\n"
           "  --record FILE         window: write the player's inputs, frame by frame, as a script that\n"
           "                        --headless --script FILE replays (the window then runs at 60 frames a second)\n"
           "  --verify RUN.json     headless: replay a run document; prints \"verified T\" or \"rejected REASON\"\n"
           "  --version             print the version and exit\n"
           "  --help, -h            print this help and exit\n";
}

// The first match wins. A folder named by --assets or the environment variable is final: if it
// does not hold scenes/build.json the call throws instead of searching on, so a mistyped path
// cannot quietly start the game with other assets.
std::string FindAssetRoot(const Args& args, const char* argv0) {
    namespace fs = std::filesystem;
    // The error-code form answers false for a missing or unreadable path where the plain form
    // could throw.
    auto ok = [](const fs::path& p) {
        std::error_code e;
        return fs::is_regular_file(p / "scenes" / "build.json", e);
    };
    // Makes the result independent of later changes of the working directory. lexically_normal
    // removes "." and ".." by text alone, without looking at symbolic links.
    auto absolute = [](const fs::path& p, const std::string& what) {
        std::error_code e;
        fs::path a = fs::absolute(p, e);
        if (e) throw std::invalid_argument(what + ": " + e.message() + " (is the working directory gone?)");
        return a.lexically_normal().string();
    };
    if (args.assets) {
        if (!ok(*args.assets)) throw std::invalid_argument("--assets " + *args.assets + " holds no scenes/build.json");
        return absolute(*args.assets, "--assets " + *args.assets);
    }
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("SCHILDWACHT_ASSETS"); env && *env) {
        if (!ok(env)) throw std::invalid_argument(std::string("SCHILDWACHT_ASSETS=") + env + " holds no scenes/build.json");
        return absolute(env, std::string("SCHILDWACHT_ASSETS=") + env);
    }
    // Starting folders in order of preference: the scene file's, the executable's, the one argv[0]
    // points to, the working directory. One that cannot be determined is left out.
    std::vector<fs::path> starts;
    // Every step takes an error code: a working directory that was removed must not abort.
    std::error_code ec;
    // A scene file inside an asset folder brings its own assets.
    if (args.sceneFile)
        if (fs::path p = fs::absolute(*args.sceneFile, ec); !ec) starts.push_back(p.parent_path());
    // /proc/self/exe exists on Linux; where it cannot be read, argv[0] is left to locate the
    // program.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) starts.push_back(exe.parent_path());
    if (argv0)
        if (fs::path p = fs::absolute(argv0, ec); !ec) starts.push_back(p.parent_path());
    if (fs::path cwd = fs::current_path(ec); !ec) starts.push_back(cwd);
    // Taken by value, because the inner loop walks dir upwards. All levels above one start are
    // tried before the next start.
    for (fs::path dir : starts) {
        // The start and up to three parents. For /g/assets/scenes/level1.json the start is
        // /g/assets/scenes; the third round reaches /g and finds /g/assets.
        for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
            if (ok(dir / "assets")) return (dir / "assets").lexically_normal().string();
            // The root is its own parent, so without this the remaining rounds would test it
            // again.
            if (dir == dir.parent_path()) break;
        }
    }
    // An installed game: PREFIX/bin/schildwacht reads PREFIX/share/schildwacht, then the
    // system's data folders.
    if (!ec && ok(exe.parent_path().parent_path() / "share" / "schildwacht"))
        return (exe.parent_path().parent_path() / "share" / "schildwacht").lexically_normal().string();
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // Unset and empty both fall back to the two usual system folders.
    std::string_view rest = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    while (!rest.empty()) {
        // For "/a:/b" the first round takes "/a" and leaves "/b". Without a colon, find gives
        // npos, substr takes everything that is left, and the empty rest ends the loop.
        const size_t colon = rest.find(':');
        const fs::path dir(std::string(rest.substr(0, colon)));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // Relative entries are skipped, and so are the empty ones that a doubled colon leaves.
        if (dir.is_absolute() && ok(dir / "schildwacht")) return (dir / "schildwacht").lexically_normal().string();
    }
    throw std::invalid_argument("cannot find the game's assets folder (give --assets DIR)");
}

}  // namespace app
