#include <gtest/gtest.h>

#include "support/RunBinary.h"
#include "support/TempAssets.h"

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempAssets;
using testing_support::TraceLines;

namespace {

// gtest builds a new fixture for each test, so files written by one test are not seen by the next
// through assets_.
class HeadlessRunner : public ::testing::Test {
protected:
    void SetUp() override {
        // The position in this list is the build index: --scene 1 loads One.json, and a run that
        // names no scene starts with Zero.json.
        assets_.Write("scenes/build.json", R"({"scenes": ["Zero.json", "One.json"]})");
        assets_.Write("scenes/Zero.json", R"({"objects": [{"name": "Marker", "position": [1, 2]}]})");
        assets_.Write("scenes/One.json", R"({"objects": [{"name": "Other"}]})");
    }
    std::vector<std::string> Base() const { return {"--headless", "--assets", assets_.root()}; }
    std::string Path(const std::string& rel) const { return assets_.root() + "/" + rel; }

    TempAssets assets_;
};

}  // namespace

TEST_F(HeadlessRunner, ScriptActionsWatchesAndEndLine) {
    assets_.Write("s.json", R"({"actions": [
        {"at": 0.25, "set": "Marker.position", "value": [3, 4]},
        {"at": 0.5, "set": "Nothing.position", "value": [0, 0]}],
      "watch": ["Marker.position", "Marker.active", "Nothing:Thing.x"], "every": 0.5})");
    // The argument list is built in a lambda called on the spot, because insert changes a vector
    // in place and cannot be chained onto Base().
    auto r = RunGame([&] {
        auto a = Base();
        a.insert(a.end(), {"--seconds", "1", "--script", Path("s.json"), "--trace", Path("t.jsonl")});
        return a;
    }());
    ASSERT_EQ(r.status, 0) << r.output;
    const auto lines = TraceLines(Path("t.jsonl"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front()["scene"], 0);
    bool sawError = false, sawMoved = false;
    for (const auto& l : lines) {
        if (l.contains("log") && l["log"] == "error") sawError = l["text"].get<std::string>().find("Nothing") != std::string::npos;
        // Numbers in json compare by value, so it does not matter whether the trace writes 3 or
        // 3.0.
        if (l.contains("watch") && l["watch"]["Marker.position"] == nlohmann::json::array({3.0, 4.0})) {
            sawMoved = true;
            // Watching a path that names nothing yields null, while setting one logs an error.
            EXPECT_TRUE(l["watch"]["Nothing:Thing.x"].is_null());
        }
    }
    EXPECT_TRUE(sawError) << "a path that names nothing is an error line, not a crash";
    EXPECT_TRUE(sawMoved);
    EXPECT_EQ(lines.back()["end"]["scene"], 0);
    EXPECT_DOUBLE_EQ(lines.back()["t"].get<double>(), 1.0);
    // No --dt is given, so one second in 60 frames also fixes the default frame time at 1/60 s.
    EXPECT_EQ(lines.back()["frame"], 60);
}

TEST_F(HeadlessRunner, SameSceneAndScriptGiveTheSameBytes) {
    assets_.Write("s.json", R"({"actions": [{"at": 0.1, "set": "Marker.rotation", "value": 33.3}],
      "watch": ["Marker.rotation", "Marker.position"], "every": 0.1})");
    std::string first;
    for (int run = 0; run < 2; ++run) {
        auto a = Base();
        // 45 frames of 0.0125 s make 0.5625 s, long enough for the action at 0.1 s and several
        // samples after it.
        a.insert(a.end(), {"--scene", "1", "--frames", "45", "--dt", "0.0125", "--script", Path("s.json"), "--trace",
                           Path("t.jsonl")});
        auto r = RunGame(a);
        ASSERT_EQ(r.status, 0) << r.output;
        // Both runs write to the same trace path, so the first result must be read into memory
        // before the second run replaces it.
        if (run == 0) first = ReadFile(Path("t.jsonl"));
        else EXPECT_EQ(first, ReadFile(Path("t.jsonl")));
    }
    // Two empty traces would also be equal, so the comparison counts only if something was
    // written.
    EXPECT_FALSE(first.empty());
}

// One body pushed by a constant force: speed = force × time ÷ mass, the same bytes every run,
// and the stored preferences in the end line.
TEST_F(HeadlessRunner, PushedBodyTraceIsDeterministicAndCarriesThePreferences) {
    assets_.Write("scenes/Push.json", R"({"objects": [{"name": "Ball", "components": {
        "Rigidbody2D": {"mass": 2}, "CircleCollider": {"radius": 0.5}, "ConstantForce2D": {"force": [4, 0]}}}]})");
    assets_.Write("push.json", R"({"watch": ["Ball.position", "Ball:Rigidbody2D.velocity"], "every": 1})");
    std::string first;
    for (int run = 0; run < 2; ++run) {
        auto a = Base();
        // Each run gets its own data folder, so preferences stored by the first cannot alter the
        // end line of the second.
        a.insert(a.end(), {"--scene-file", Path("scenes/Push.json"), "--seconds", "2", "--script", Path("push.json"),
                           "--data-dir", Path("data" + std::to_string(run)), "--trace", Path("push.jsonl")});
        auto r = RunGame(a);
        ASSERT_EQ(r.status, 0) << r.output;
        if (run == 0) first = ReadFile(Path("push.jsonl"));
        else EXPECT_EQ(first, ReadFile(Path("push.jsonl")));
    }
    const auto lines = TraceLines(Path("push.jsonl"));
    nlohmann::json lastWatch;
    for (const auto& l : lines)
        if (l.contains("watch")) lastWatch = l["watch"];
    // 4 N on 2 kg for 2 s: 4 m/s, 4 m travelled.
    EXPECT_NEAR(lastWatch["Ball:Rigidbody2D.velocity"][0].get<double>(), 4.0, 0.05);
    // The acceleration is 4 / 2 = 2 m/s², so the distance is ½ × 2 × 2² = 4 m. Motion summed in
    // steps lands near that value and not exactly on it, hence the tolerance.
    EXPECT_NEAR(lastWatch["Ball.position"][0].get<double>(), 4.0, 0.1);
    EXPECT_TRUE(lines.back()["end"]["prefs"].is_object());
}

// Physics runs in fixed steps whatever the frame time: the same steps give the same state to
// the bit, whether a frame holds half a step, one or two. (The launch is a script action, which
// runs before the first frame's steps at any frame time.)
TEST_F(HeadlessRunner, PhysicsDoesNotDependOnFramesPerStep) {
    assets_.Write("scenes/Bounce.json", R"({"objects": [
        {"name": "Ball", "components": {"Rigidbody2D": {"mass": 1, "linearDrag": 0.3},
            "CircleCollider": {"radius": 0.5, "restitution": 0.8}}},
        {"name": "Wall", "position": [3, 0], "rotation": 20, "components": {"BoxCollider": {"size": [0.5, 6]}}}]})");
    // Without "every" a run gives a single watch line, which is why three runs must leave exactly
    // three entries in ends.
    assets_.Write("end.json", R"({"actions": [{"at": 0, "set": "Ball:Rigidbody2D.velocity", "value": [6, 1]}],
      "watch": ["Ball.position", "Ball:Rigidbody2D.velocity"]})");
    std::vector<nlohmann::json> ends;
    // Three seconds are 150, 300 and 75 frames here, but 150 physics steps of 0.02 s each time.
    for (const char* dt : {"0.02", "0.01", "0.04"}) {
        auto a = Base();
        a.insert(a.end(), {"--scene-file", Path("scenes/Bounce.json"), "--seconds", "3", "--dt", dt, "--script",
                           Path("end.json"), "--trace", Path("b.jsonl")});
        auto r = RunGame(a);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const auto& l : TraceLines(Path("b.jsonl")))
            if (l.contains("watch")) ends.push_back(l["watch"]);
    }
    ASSERT_EQ(ends.size(), 3u);
    // A negative x velocity proves that the collision took place; without it the equal end states
    // would say nothing about contacts.
    EXPECT_LT(ends[0]["Ball:Rigidbody2D.velocity"][0].get<double>(), 0) << "the ball met the wall and bounced";
    // The comparison is exact on purpose: a tolerance would hide a step that was run twice or left
    // out.
    EXPECT_EQ(ends[0], ends[1]);
    EXPECT_EQ(ends[0], ends[2]);
}

TEST_F(HeadlessRunner, BadArgumentsScenesAndScriptsExitWithAReason) {
    assets_.Write("broken.json", "{\"actions\": [\n  {\"at\": 1, \"jump\": true}\n]}");
    assets_.Write("scenes/Bad.json", R"({"objects": [{"name": "A", "components": {"Nope": {}}}]})");
    struct Case {
        std::vector<std::string> extra;
        int status;
        std::string mentions;
    };
    // Status 2 stands for arguments refused as such, status 1 for well-formed arguments whose
    // scene or script cannot be used. Index 7 belongs to the second group, as the list holds only
    // indices 0 and 1.
    const Case cases[] = {
        {{"--frames", "x"}, 2, "--frames"},
        {{"--seconds", "1", "--frames", "2"}, 2, "not both"},
        {{"--scene", "7"}, 1, "build index 7"},
        {{"--scene-file", Path("scenes/Bad.json")}, 1, "unknown component type \"Nope\""},
        {{"--scene-file", Path("scenes/Missing.json")}, 1, "cannot open"},
        {{"--script", Path("broken.json")}, 1, "unknown key \"jump\""},
        {{"--screenshot", Path("out.jpg")}, 2, ".png"},
    };
    for (const Case& c : cases) {
        auto a = Base();
        a.insert(a.end(), c.extra.begin(), c.extra.end());
        auto r = RunGame(a);
        EXPECT_EQ(r.status, c.status) << c.extra.front() << ": " << r.output;
        EXPECT_NE(r.output.find(c.mentions), std::string::npos) << r.output;
        // Exactly one newline means that the reason is the whole output, with no usage text or
        // second message after it.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line: " << r.output;
    }
}

TEST(CommandLine, HelpListsEveryOptionVersionPrintsItAndAnUnknownOptionShowsTheUsage) {
    const auto help = RunGame({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--headless", "--scene ", "--scene-file", "--seconds", "--frames", "--dt", "--script",
                               "--data-dir", "--trace", "--screenshot ", "--screenshot-at", "--assets", "--phone",
                               "--fullscreen", "--autopilot", "--from-menu", "--difficulty", "--watch", "--player-name",
                               "--version", "--help"})
        EXPECT_NE(help.output.find(std::string("\n  ") + option), std::string::npos) << option << " has no line";

    const auto version = RunGame({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "schildwacht " SCHILDWACHT_VERSION "\n");

    const auto unknown = RunGame({"--warp"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.output.rfind("schildwacht: unknown argument '--warp'\n", 0), 0u) << unknown.output;
    EXPECT_NE(unknown.output.find("usage: schildwacht"), std::string::npos) << unknown.output;
}
