// The run document: the bot's finished level leaves its inputs and time in the data folder,
// the verifier replays it to the same millisecond, and a document changed in any way that
// matters is rejected with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/RunDocument.h"
#include "app/Verify.h"
#include "engine/io/Json.h"
#include "engine/platform/SafeFile.h"
#include "support/RunBinary.h"
#include "support/SourceAssets.h"
#include "support/TempAssets.h"

using nlohmann::json;
using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempAssets;
namespace fs = std::filesystem;

using testing_support::kAssets;

namespace {

std::vector<fs::path> Replays(const std::string& dataDir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(dataDir) / "replays", ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class RunDocumentTest : public testing::Test {
protected:
    // One bot run of level 1 on simple, shared by the cases.
    static void SetUpTestSuite() {
        data_ = new TempAssets();
        const auto r = RunGame({"--headless", "--autopilot", "--scene", "1", "--difficulty", "1", "--data-dir", data_->root()});
        ASSERT_EQ(r.status, 0) << r.output;
        const auto files = Replays(data_->root());
        ASSERT_EQ(files.size(), 1u);
        file_ = new std::string(files[0].string());
        doc_ = new json(json::parse(ReadFile(*file_)));
    }
    static void TearDownTestSuite() {
        delete doc_;
        delete file_;
        delete data_;
    }
    static TempAssets* data_;
    static std::string* file_;
    static json* doc_;
};
TempAssets* RunDocumentTest::data_ = nullptr;
std::string* RunDocumentTest::file_ = nullptr;
json* RunDocumentTest::doc_ = nullptr;

TEST_F(RunDocumentTest, TheBotsFinishedLevelIsWrittenNamedByItsTimeAndVerifiesFromTheCommandLine) {
    const json& d = *doc_;
    EXPECT_EQ(d["format"], 1);
    EXPECT_EQ(d["version"], SCHILDWACHT_VERSION);
    EXPECT_EQ(d["build"], "native");
    EXPECT_EQ(d["level"], 1);
    EXPECT_EQ(d["difficulty"], 1);
    const long long ms = d["timeMs"].get<long long>();
    EXPECT_GT(ms, 10000);
    EXPECT_EQ(fs::path(*file_).filename().string(), "level1-" + std::to_string(ms) + ".json");
    ASSERT_TRUE(d["inputs"]["actions"].is_array());
    EXPECT_EQ(d["inputs"]["actions"][0]["at"], 0.0) << "from the level's first frame";

    const auto r = RunGame({"--headless", "--verify", *file_});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "verified " + std::to_string(ms) + "\n");
}

TEST_F(RunDocumentTest, TamperedDocumentsAreRejectedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        const char* reason;  // the start of the reason
    };
    const std::vector<Case> cases = {
        {"its time lowered by 1 ms", [](json& d) { d["timeMs"] = d["timeMs"].get<long long>() - 1; }, "time differs: "},
        // The replay stops a second past the claim instead of playing on to the real exit.
        {"a time far too short", [](json& d) { d["timeMs"] = 2000; }, "does not reach the exit by the time it claims"},
        {"its first input changed", [](json& d) { d["inputs"]["actions"][0]["joystick"] = {-1.0, 0.0}; }, "does not reach the exit"},
        {"level 1 posted as level 2", [](json& d) { d["level"] = 2; }, "does not reach the exit"},
        {"another version", [](json& d) { d["version"] = "0.0.1"; }, "version 0.0.1 is not this build's"},
        {"level out of range", [](json& d) { d["level"] = 6; }, "level 6 is out of range (1-5)"},
        {"the menu as a level", [](json& d) { d["level"] = 0; }, "level 0 is out of range"},
        {"difficulty out of range", [](json& d) { d["difficulty"] = 4; }, "difficulty 4 is out of range (1-3)"},
        {"over ten minutes", [](json& d) { d["timeMs"] = 600001; }, "more than 10 minutes of game time"},
        {"a field written", [](json& d) { d["inputs"]["actions"].push_back({{"at", 1.0}, {"set", "Player.position"}, {"value", {0, 0}}}); },
         "inputs: action "},
        {"a method called", [](json& d) { d["inputs"]["actions"].push_back({{"at", 1.0}, {"call", ":Timer_.SaveTime"}}); },
         "inputs: action "},
        {"a web run", [](json& d) { d["build"] = "web"; }, "build \"web\" is not verified by this build"},
        {"no inputs", [](json& d) { d.erase("inputs"); }, "not a run document: \"inputs\" is missing"},
    };
    for (const Case& c : cases) {
        json d = *doc_;
        c.change(d);
        const app::Verdict v = app::VerifyRun(d, kAssets);
        EXPECT_FALSE(v.verified) << c.what;
        EXPECT_EQ(v.reason.rfind(c.reason, 0), 0u) << c.what << ": " << v.reason;
    }
    EXPECT_TRUE(app::VerifyRun(*doc_, kAssets).verified) << "the document as written";
}

TEST_F(RunDocumentTest, AReplayOverItsCpuBudgetIsRejected) {
    app::ReplayLimits limits;
    limits.cpuSeconds = 0.001;
    EXPECT_EQ(app::VerifyRun(*doc_, kAssets, limits).reason, "more than 0.001 s of CPU to replay");
}

TEST_F(RunDocumentTest, TheCommandLineRejectsAFileThatIsNoDocument) {
    TempAssets tmp;
    const std::string bad = tmp.Write("bad.json", "{\"format\": 1,");
    const auto r = RunGame({"--headless", "--verify", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.rfind("rejected not a run document: " + bad + ":1:", 0), 0u) << r.output;
}

// A level reached from the menu plays as it does when started on its own: the scene load
// starts the fixed steps afresh, so its run replays from the level's first frame.
TEST(RunDocument, LevelsPlayedFromTheMenuVerify) {
    TempAssets data;
    const auto r = RunGame({"--headless", "--autopilot", "--from-menu", "--difficulty", "1", "--data-dir", data.root()});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto files = Replays(data.root());
    ASSERT_EQ(files.size(), 5u);
    for (const fs::path& f : {files[0], files[1]}) {
        const app::Verdict v = app::VerifyRunText(ReadFile(f.string()), f.string(), kAssets);
        EXPECT_TRUE(v.verified) << f << ": " << v.reason;
    }
}

TEST(RunDocument, OnlyTheBestRunOfALevelAndDifficultyIsKept) {
    TempAssets data;
    auto run = [](int level, int difficulty, long long ms, const char* version = SCHILDWACHT_VERSION) {
        app::RunDocument d;
        d.version = version;
        d.level = level;
        d.difficulty = difficulty;
        d.timeMs = ms;
        d.inputs = {{"actions", json::array()}};
        return d;
    };
    auto names = [&] {
        std::vector<std::string> n;
        for (const auto& p : Replays(data.root())) n.push_back(p.filename().string());
        return n;
    };
    EXPECT_TRUE(app::KeepBestRun(data.root(), run(2, 2, 50000)));
    EXPECT_FALSE(app::KeepBestRun(data.root(), run(2, 2, 50001))) << "slower";
    EXPECT_FALSE(app::KeepBestRun(data.root(), run(2, 2, 50000))) << "no faster";
    EXPECT_TRUE(app::KeepBestRun(data.root(), run(2, 3, 60000))) << "another difficulty is its own";
    EXPECT_TRUE(app::KeepBestRun(data.root(), run(1, 2, 70000))) << "another level is its own";
    EXPECT_EQ(names(), (std::vector<std::string>{"level1-70000.json", "level2-50000.json", "level2-60000.json"}));
    EXPECT_TRUE(app::KeepBestRun(data.root(), run(2, 2, 40000)));
    EXPECT_EQ(names(), (std::vector<std::string>{"level1-70000.json", "level2-40000.json", "level2-60000.json"}));
    // A run of an older version can no longer be verified: any run of this one replaces it.
    EXPECT_TRUE(app::KeepBestRun(data.root(), run(3, 1, 10000, "0.0.1")));
    EXPECT_TRUE(app::KeepBestRun(data.root(), run(3, 1, 20000)));
    EXPECT_EQ(names().back(), "level3-20000.json");
    EXPECT_EQ(names().size(), 4u);
    const json kept = json::parse(ReadFile(data.root() + "/replays/level2-40000.json"));
    EXPECT_EQ(kept["difficulty"], 2);
}

// A host that keeps its files in memory (the page) persists on every crash-safe write: it is
// told once the kept run is in place, and again once the run it beat is gone, so what it
// persists then holds only the best.
TEST(RunDocument, KeepingARunTellsTheHostThatPersistsFilesOnceTheFolderIsAsItStays) {
    TempAssets data;
    std::vector<std::vector<std::string>> seen;  // the replays folder at each time the host was told
    engine::platform::SetReplacedListener([&](const fs::path&) {
        std::vector<std::string> names;
        for (const auto& p : Replays(data.root())) names.push_back(p.filename().string());
        seen.push_back(names);
    });
    app::RunDocument run;
    run.version = SCHILDWACHT_VERSION;
    run.level = 1;
    run.difficulty = 2;
    run.inputs = {{"actions", json::array()}};
    run.timeMs = 50000;
    const bool first = app::KeepBestRun(data.root(), run).has_value();
    run.timeMs = 40000;
    const bool faster = app::KeepBestRun(data.root(), run).has_value();
    engine::platform::SetReplacedListener(nullptr);
    EXPECT_TRUE(first && faster);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), std::vector<std::string>{"level1-50000.json"}) << "told once the first run was written";
    EXPECT_EQ(seen.back(), std::vector<std::string>{"level1-40000.json"}) << "told last with the beaten run gone";
}

TEST(RunDocument, AHeadlessRunWithoutADataFolderLeavesNoRun) {
    TempAssets home;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", home.root().c_str(), 1);
    const auto r = RunGame({"--headless", "--autopilot", "--scene", "1", "--difficulty", "1"});
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const auto& e : fs::recursive_directory_iterator(home.root()))
        EXPECT_NE(e.path().extension(), ".json") << e.path();
}

}  // namespace
