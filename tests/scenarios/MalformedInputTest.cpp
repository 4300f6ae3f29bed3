// Hostile and broken files and arguments given to the headless runner: each is refused with
// its exit status and one line naming the file and the place, and none of them crashes.
// Cases found by the fuzz harnesses (tests/fuzz/) join this table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::ShellQuote;
using testing_support::TempAssets;

namespace {

// Writes open depth times and then close depth times with nothing between, so Nested(2, "[", "]")
// gives "[[]]". With an opening text that ends in a key and colon the innermost key has no value;
// that case relies on the depth limit stopping the parser before it gets to the middle.
std::string Nested(int depth, const std::string& open, const std::string& close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// depth counts the wrapping objects, and the leaf sits one level below them. Each wrapper adds two
// levels of JSON, an object and an array, so depth 100 comes to 2 + 200 + 1 = 203 levels. That
// stays under the parser's 256, which lets the case reach the separate limit of 64 on nested
// objects.
std::string NestedChildren(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "N", "children": [)";
    s += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return R"({"objects": [)" + s + "]}";
}

// The keys are pasted in as raw JSON after a comma, so they must be at least one whole key and
// value with no comma at the end. The fixed name A is what the table's expected "object 'A'"
// refers to.
std::string OneObject(const std::string& keys) { return R"({"objects": [{"name": "A", )" + keys + "}]}"; }

// Filled by position in the table and its helpers, so the order of the fields matters.
struct Case {
    std::string what;
    std::map<std::string, std::string> files;  // relative to the asset folder
    std::vector<std::string> args;            // "{root}" stands for the asset folder
    // 1 where a scene or script file is refused, 2 where a command line argument is.
    int status;
    // Each is looked for as a plain substring, in no particular order.
    std::vector<std::string> mentions;        // in the one line of output
};

std::vector<Case> Cases() {
    const std::vector<std::string> bad = {"--scene-file", "{root}/scenes/bad.json", "--frames", "5"};
    auto scene = [&](std::string what, std::string text, std::vector<std::string> mentions) {
        return Case{std::move(what), {{"scenes/bad.json", std::move(text)}}, bad, 1, std::move(mentions)};
    };
    auto args = [](std::string what, std::vector<std::string> a, std::string mention) {
        return Case{std::move(what), {}, std::move(a), 2, {std::move(mention)}};
    };
    auto script = [](std::string what, std::string text, std::vector<std::string> mentions) {
        return Case{std::move(what), {{"s.json", std::move(text)}}, {"--script", "{root}/s.json"}, 1, std::move(mentions)};
    };
    return {
        scene("huge position", OneObject(R"("position": [1e39, 0], "components": {"Rigidbody2D": {}})"),
              {"bad.json", "object 'A'", "\"position\"", "finite"}),
        scene("position near double's end", OneObject(R"("position": [0, 1e308])"), {"object 'A'", "\"position\""}),
        scene("huge rotation", OneObject(R"("rotation": 1e308)"), {"object 'A'", "\"rotation\""}),
        scene("huge scale", OneObject(R"("scale": [1e5, 1])"), {"object 'A'", "\"scale\"", "1e4"}),
        scene("huge collider size", OneObject(R"("components": {"BoxCollider": {"size": [1e39, 1]}})"),
              {"object 'A'", "BoxCollider.size", "out of range"}),
        scene("huge body mass", OneObject(R"("components": {"Rigidbody2D": {"mass": 1e300}})"),
              {"object 'A'", "Rigidbody2D.mass", "out of range"}),
        scene("number beyond double", "{\"objects\": [\n  {\"name\": \"A\",\n   \"position\": [1e400, 0]}]}",
              {"bad.json:3:", "number out of range: 1e400"}),
        scene("arrays nested 100000 deep", Nested(100000, "[", "]"), {"bad.json:1:", "nesting deeper than 256"}),
        scene("objects nested 100000 deep", Nested(100000, "{\"a\":", "}"), {"bad.json:1:", "nesting deeper than 256"}),
        scene("field value nested 100000 deep",
              OneObject(R"("components": {"SpriteRenderer": {"color": )" + Nested(100000, "[", "]") + "}}"),
              {"bad.json:1:", "nesting deeper than 256"}),
        scene("children nested 100 deep", NestedChildren(100), {"bad.json", "nested deeper than 64"}),
        scene("layer that wraps to 5", OneObject(R"("layer": 4294967301)"), {"object 'A'", "0..31"}),
        scene("integer field that wraps", OneObject(R"("components": {"SpriteRenderer": {"sortingOrder": 4294967301}})"),
              {"object 'A'", "SpriteRenderer.sortingOrder", "out of range"}),
        scene("sound clip outside assets", OneObject(R"("components": {"AudioSource": {"clip": "../../../etc/passwd.wav"}})"),
              {"object 'A'", "AudioSource.clip", "not a plain asset name"}),
        scene("absolute sound clip path", OneObject(R"("components": {"AudioSource": {"clip": "/etc/x/y.wav"}})"),
              {"object 'A'", "AudioSource.clip", "not a plain asset name"}),
        scene("missing reference after parsing", OneObject(R"("components": {"DoorOpening": {"HidePos": "Nowhere"}})"),
              {"object 'A'", "DoorOpening.HidePos", "no object at path 'Nowhere'"}),
        scene("walkable area all wall", R"({"settings": {"navigation": {"walkableArea": [[0, 0], [4, 4]]}},
              "objects": [{"name": "Wall", "layer": 6, "components": {"BoxCollider": {"size": [100, 100]}}}]})",
              {"bad.json", "settings.navigation"}),
        Case{"scene file is a directory", {{"scenes/dir.json/x", ""}}, {"--scene-file", "{root}/scenes/dir.json"}, 1,
             {"dir.json", "is a directory"}},
        Case{"script file is a directory", {{"sdir/x", ""}}, {"--script", "{root}/sdir"}, 1, {"sdir", "is a directory"}},
        script("script with 1e400", "{\"actions\": [{\"at\": 1e400, \"key\": \"P\"}]}", {"s.json:1:", "1e400"}),
        script("script nested deep", Nested(5000, "[", "]"), {"s.json:1:", "nesting deeper"}),
        script("unknown key name", R"({"actions": [{"at": 0, "key": "Spcae"}]})", {"s.json", "action 0", "unknown key name \"Spcae\""}),
        script("key name in the wrong case", R"({"actions": [{"at": 0, "key": "space"}]})", {"did you mean \"Space\""}),
        script("infinite joystick", R"({"actions": [{"at": 0, "joystick": [1e300, 0]}]})", {"action 0", "joystick"}),
        script("touch without a phase", R"({"actions": [{"at": 0, "touch": {"id": 1}}]})", {"action 0", "\"touch\" must be"}),
        script("touch with two phases", R"({"actions": [{"at": 0, "touch": {"id": 1, "down": [1, 1], "up": [1, 1]}}]})",
               {"action 0", "\"touch\" must be"}),
        script("touch id out of range", R"({"actions": [{"at": 0, "touch": {"id": 10, "down": [1, 1]}}]})",
               {"action 0", "\"id\": 0..9"}),
        script("touch at an infinite point", R"({"actions": [{"at": 0, "touch": {"id": 0, "move": [1e300, 1]}}]})",
               {"action 0", "touch"}),
        script("touch with a stray key", R"({"actions": [{"at": 0, "touch": {"id": 0, "up": [1, 1], "force": 1}}]})",
               {"action 0", "unknown touch key \"force\""}),
        args("--seconds inf", {"--seconds", "inf"}, "--seconds must be in (0, 86400]"),
        args("--seconds 1e18", {"--seconds", "1e18"}, "--seconds must be in (0, 86400]"),
        args("--seconds 1e300", {"--seconds", "1e300"}, "--seconds"),
        args("--seconds nan", {"--seconds", "nan"}, "--seconds"),
        args("--seconds 0", {"--seconds", "0"}, "--seconds"),
        args("--dt 1e-300", {"--dt", "1e-300"}, "--dt must be in [0.0001, 1]"),
        args("--dt 2", {"--dt", "2"}, "--dt"),
        args("--frames 0", {"--frames", "0"}, "--frames must be a whole number from 1 to 100000000"),
        args("--frames 1e8 + 1", {"--frames", "100000001"}, "--frames"),
        args("--seconds a day at the smallest step", {"--seconds", "86400", "--dt", "0.0001"}, "more than 1e8 frames"),
        args("--scene beyond int", {"--scene", "4294967296"}, "--scene"),
    };
}

class MalformedInput : public ::testing::Test {
protected:
    // A minimal valid build list and scene, under names that no case in the table overwrites.
    void SetUp() override {
        assets_.Write("scenes/build.json", R"({"scenes": ["Zero.json"]})");
        assets_.Write("scenes/Zero.json", R"({"objects": [{"name": "Marker"}]})");
    }
    // GoogleTest makes a new fixture for each test, not for each table row, so all rows share this
    // folder and files of earlier rows stay in it. A row must therefore write every file it
    // depends on.
    TempAssets assets_;
};

}  // namespace

TEST_F(MalformedInput, EachIsRefusedWithItsStatusAndOneLine) {
    for (const Case& c : Cases()) {
        for (const auto& [rel, text] : c.files) assets_.Write(rel, text);
        std::vector<std::string> a = {"--headless", "--assets", assets_.root()};
        // Taken by value because the placeholder is replaced in place and the table's row is
        // const.
        for (std::string arg : c.args) {
            // 6 is the length of "{root}"; only its first occurrence in an argument is replaced.
            if (const size_t at = arg.find("{root}"); at != std::string::npos) arg.replace(at, 6, assets_.root());
            a.push_back(arg);
        }
        const auto r = RunGame(a);
        // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the label
        // tells which row it was.
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.output;
        // Counts newline characters, so a message without its final newline fails as well as one
        // that runs to two lines.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.what << ": " << r.output;
        for (const std::string& m : c.mentions) EXPECT_NE(r.output.find(m), std::string::npos) << c.what << ": " << r.output;
    }
}

TEST_F(MalformedInput, AMissingWorkingDirectoryDoesNotAbort) {
    const std::string gone = assets_.root() + "/gone";
    std::filesystem::create_directories(gone);
    // The shell enters the folder, removes it and then starts the game, which inherits a working
    // directory that no longer exists. Only the game's error output is joined to the pipe.
    const std::string cmd = "cd " + ShellQuote(gone) + " && rmdir " + ShellQuote(gone) + " && " +
                            ShellQuote(SCHILDWACHT_BINARY) + " --headless --assets " + ShellQuote(assets_.root()) +
                            " --frames 2 --scene-file relative.json 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    // Reads until end of file before pclose, so the game cannot block on a full pipe and no output
    // is lost.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int raw = pclose(p);
    ASSERT_TRUE(WIFEXITED(raw)) << out;
    // The shell can turn a child's death by signal into an ordinary exit of 128 plus the signal
    // number, 134 for an abort, so WIFEXITED alone would not show a crash. A failed cd or rmdir
    // can also give 1, which is why the file name is looked for next.
    EXPECT_EQ(WEXITSTATUS(raw), 1) << out;
    EXPECT_NE(out.find("relative.json"), std::string::npos) << out;
    // libstdc++ prints "terminate called" when an exception is not caught.
    EXPECT_EQ(out.find("terminate"), std::string::npos) << out;
}

TEST_F(MalformedInput, ADamagedPreferenceFileIsReportedInTheTrace) {
    const std::string data = assets_.root() + "/data";
    // The text is well formed, but 1e400 is beyond a double.
    assets_.Write("data/prefs.json", "{\"version\": 1, \"ints\": {\"Level\": 1e400}}");
    const auto r = RunGame({"--headless", "--assets", assets_.root(), "--frames", "1", "--data-dir", data, "--trace",
                            assets_.root() + "/t.jsonl"});
    // Unlike a bad scene or script, damaged preferences do not stop the run; the error shows only
    // in the trace.
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string trace = ReadFile(assets_.root() + "/t.jsonl");
    EXPECT_NE(trace.find("\"log\":\"error\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("is damaged"), std::string::npos) << trace;
    // The damaged file must still be found under a new name beside the old one.
    EXPECT_TRUE(std::filesystem::exists(data + "/prefs.json.damaged-1"));
}
