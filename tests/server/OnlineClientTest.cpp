// The game's online games service against the real score server (its own process, SQLite in a
// temporary folder): signing in once, the token kept for its owner only, a bot run posted as
// a score's proof until the server lists it, runs queued while the server is away, the
// leaderboard screen's entries; and the window's side: runs kept from the window, and a run
// watched there that leaves the viewer's save as it was.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "app/Watch.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/OnlineGamesService.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/ServiceScreen.h"
#include "engine/platform/Services.h"
#include "engine/render/CameraDirector.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "server/ServerSupport.h"
#include "support/RunBinary.h"

namespace {

namespace fs = std::filesystem;
using engine::platform::OnlineGamesService;
using engine::platform::SignInInteractivity;
using engine::platform::SignInStatus;
using nlohmann::json;
using server_support::ServerProcess;
using testing_support::ReadFile;

const char* kBoard1 = "schildwacht.leaderboard.level1";

// The bot's level-1 run on simple, as the headless runner keeps it.
const json& BotRun() {
    static const json doc = [] {
        const std::string dir = server_support::TempFolder("client-run");
        testing_support::RunGame({"--headless", "--autopilot", "--scene", "1", "--difficulty", "1", "--data-dir", dir});
        json d;
        for (const auto& e : fs::directory_iterator(dir + "/replays")) d = json::parse(ReadFile(e.path().string()));
        fs::remove_all(dir);
        return d;
    }();
    return doc;
}

engine::platform::ServiceConfig Config(int port) {
    engine::platform::ServiceConfig c;
    for (int i = 1; i <= 5; ++i)
        c.games.leaderboards.push_back({"schildwacht.leaderboard.level" + std::to_string(i), "Level " + std::to_string(i)});
    c.online.server = "http://127.0.0.1:" + std::to_string(port);
    return c;
}

// Pumps the service as the frame loop does until DONE holds (or 20 s have passed).
bool PumpUntil(OnlineGamesService& s, const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        s.Pump(0.02f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class OnlineClient : public testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsole(false);
        dir_ = server_support::TempFolder("client-test");
        data_ = dir_ + "/data";
        listener_ = engine::log::AddListener([this](engine::log::Level, const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        engine::log::RemoveListener(listener_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::unique_ptr<ServerProcess> StartServer(int port = 0) {
        auto s = std::make_unique<ServerProcess>("sqlite:" + dir_ + "/scores.db", std::vector<std::string>{},
                                                 dir_ + "/server.log", port);
        httplib::Client c("127.0.0.1", s->port());
        for (int i = 0; i < 200; ++i) {
            if (auto r = c.Get("/v1/health"); r && r->status == 200) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "the score server did not start: " << ReadFile(dir_ + "/server.log");
        return s;
    }
    std::unique_ptr<OnlineGamesService> Service(int port, std::string name = "") {
        std::string error;
        auto t = engine::platform::MakeHttpTransport("http://127.0.0.1:" + std::to_string(port), &error);
        EXPECT_TRUE(t) << error;
        auto s = std::make_unique<OnlineGamesService>(Config(port), data_, std::move(t), std::move(name));
        s->retrySeconds = 0.2;
        return s;
    }
    // The bot's run where the window keeps it, for its score to find.
    void KeepBotRun() {
        fs::create_directories(data_ + "/replays");
        std::ofstream(data_ + "/replays/level1-" + std::to_string(BotRun()["timeMs"].get<long long>()) + ".json")
            << BotRun().dump();
    }
    static json Get(int port, const std::string& path) {
        httplib::Client c("127.0.0.1", port);
        auto r = c.Get(path);
        return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
    }
    // The server's verdict on the run the service sent (the queue file names its id).
    json Verdict(int port) {
        const json q = json::parse(ReadFile(OnlineGamesService::QueueFile(data_).string()), nullptr, false);
        if (!q.is_object() || q["sent"].empty()) return nullptr;
        const std::string id = q["sent"][0]["runId"].dump();
        for (int i = 0; i < 400; ++i) {
            json j = Get(port, "/v1/runs/" + id);
            if (j.is_object() && j["status"] != "pending") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }
    std::string dir_, data_;
    std::vector<std::string> lines_;
    int listener_ = 0;
};

TEST_F(OnlineClient, SignsInOnceUnderAGuardNameAndKeepsTheTokenForItsOwnerOnly) {
    auto server = StartServer();
    std::string token, name;
    {
        auto games = Service(server->port());
        std::optional<SignInStatus> status;
        games->Authenticate(SignInInteractivity::CanPromptAlways, [&](SignInStatus s) { status = s; });
        ASSERT_TRUE(PumpUntil(*games, [&] { return status.has_value(); }));
        EXPECT_EQ(*status, SignInStatus::Success);
        name = games->playerName();
        EXPECT_TRUE(std::regex_match(name, std::regex("Guard-[0-9]{4}"))) << name;
    }
    const fs::path file = OnlineGamesService::PlayerFile(data_);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    token = json::parse(ReadFile(file.string()))["token"];
    ASSERT_EQ(token.size(), 64u);
    // Never in a log line, the game's or the server's.
    for (const std::string& l : lines_) EXPECT_EQ(l.find(token), std::string::npos) << l;
    EXPECT_EQ(ReadFile(dir_ + "/server.log").find(token), std::string::npos);

    // The next start signs in with the kept token: no second player.
    auto again = Service(server->port());
    std::optional<SignInStatus> status;
    again->Authenticate(SignInInteractivity::CanPromptAlways, [&](SignInStatus s) { status = s; });
    ASSERT_TRUE(PumpUntil(*again, [&] { return status.has_value() && again->idle(); }));
    EXPECT_EQ(*status, SignInStatus::Success);
    EXPECT_EQ(again->playerName(), name);
    EXPECT_EQ(json::parse(ReadFile(file.string()))["token"], token);
    const std::string log = ReadFile(dir_ + "/server.log");
    EXPECT_EQ(log.find("POST /v1/players 201", log.find("POST /v1/players 201") + 1), std::string::npos) << log;

    // A new name, as --player-name or the screen asks for it.
    again->Rename("Wall Keeper");
    ASSERT_TRUE(PumpUntil(*again, [&] { return again->playerName() == "Wall Keeper"; })) << testing::PrintToString(lines_);
    EXPECT_EQ(json::parse(ReadFile(file.string()))["name"], "Wall Keeper");
}

TEST_F(OnlineClient, AScoreGoesWithItsRunAndTheServerListsItOnTheScreen) {
    auto server = StartServer();
    KeepBotRun();
    const long long ms = BotRun()["timeMs"];
    engine::World world(std::string(SCHILDWACHT_SOURCE_DIR) + "/assets");
    auto games = Service(server->port());
    games->Authenticate(SignInInteractivity::CanPromptAlways, nullptr);
    bool took = false;
    games->ReportScore(ms, kBoard1, [&](bool ok) { took = ok; });
    // A score without its run (a save from before runs were kept) stays on the local board.
    games->ReportScore(99000, "schildwacht.leaderboard.level2", nullptr);
    EXPECT_TRUE(took);
    ASSERT_TRUE(PumpUntil(*games, [&] { return games->queuedRuns() == 0 && games->idle(); }));
    const json verdict = Verdict(server->port());
    ASSERT_TRUE(verdict.is_object()) << ReadFile(OnlineGamesService::QueueFile(data_).string());
    EXPECT_EQ(verdict["status"], "verified") << verdict;
    EXPECT_EQ(verdict["player"], games->playerName());
    EXPECT_EQ(games->local().BestScore("schildwacht.leaderboard.level2"), 99000);
    EXPECT_TRUE(Get(server->port(), "/v1/leaderboards/2")["entries"].empty());
    // Posted again (every exit posts all best times), it is not sent twice.
    games->ReportScore(ms, kBoard1, nullptr);
    EXPECT_EQ(games->queuedRuns(), 0u);

    // The screen: the online top ten, the player's rank; choosing an entry fetches its run.
    games->ShowLeaderboardUI(kBoard1, engine::platform::LeaderboardTimeSpan::AllTime);
    ASSERT_NE(games->screen(), nullptr);
    ASSERT_TRUE(PumpUntil(*games, [&] { return !games->entries().empty(); }));
    auto text = [&](const std::string& path) {
        engine::GameObject* o = games->screen()->Find(path);
        return o ? o->GetComponent<engine::ui::Text>()->text : std::string("(none)");
    };
    EXPECT_EQ(text("Panel/Title"), "Level 1");
    EXPECT_EQ(text("Panel/Rank"), "Your rank  1");
    const std::string row = text("Panel/Entries/Row0/Label");
    EXPECT_NE(row.find(games->playerName()), std::string::npos) << row;
    EXPECT_NE(row.find(engine::platform::LocalGamesService::FormatTime(ms)), std::string::npos) << row;
    EXPECT_TRUE(games->screen()->Find("Panel/Entries/Row0")->activeSelf());
    EXPECT_FALSE(games->screen()->Find("Panel/Entries/Row1")->activeSelf());
    std::string watched;
    games->onWatch = [&](const std::string& doc) { watched = doc; };
    games->screen()->GetComponent<engine::platform::ServiceScreen>()->Choose(0);
    ASSERT_TRUE(PumpUntil(*games, [&] { return !watched.empty(); }));
    EXPECT_EQ(json::parse(watched), BotRun());
}

TEST_F(OnlineClient, RunsMadeWhileTheServerIsAwayAreSentWhenItIsBack) {
    int port = 0;
    KeepBotRun();
    {
        auto server = StartServer();
        port = server->port();
        auto games = Service(port);
        games->Authenticate(SignInInteractivity::CanPromptAlways, nullptr);
        ASSERT_TRUE(PumpUntil(*games, [&] { return games->signedIn() && games->idle(); }));
        server.reset();  // the server goes away
        games->ReportScore(BotRun()["timeMs"], kBoard1, nullptr);
        // Tried and tried again while it is away (every 0.2 s here): the run stays queued.
        for (int i = 0; i < 50; ++i) {
            games->Pump(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(games->queuedRuns(), 1u);
    }
    // The game was closed meanwhile, and the run left its replays folder: it waits on disk.
    fs::remove_all(data_ + "/replays");
    auto games = Service(port);
    EXPECT_EQ(games->queuedRuns(), 1u);
    games->Authenticate(SignInInteractivity::CanPromptAlways, nullptr);
    PumpUntil(*games, [&] { return games->idle(); });
    EXPECT_EQ(games->queuedRuns(), 1u);
    auto server = StartServer(port);
    ASSERT_TRUE(PumpUntil(*games, [&] { return games->queuedRuns() == 0 && games->idle(); }));
    const json verdict = Verdict(port);
    ASSERT_TRUE(verdict.is_object());
    EXPECT_EQ(verdict["status"], "verified") << verdict;
}

// Every file under DIR, by its path there, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path().string());
    return files;
}

// The board's entry chosen in the main menu plays its run in the same world, on preferences and
// services of its own, to the exit at the run's time; then the menu and the board are back, and
// every file of the viewer's data folder is as it was, byte for byte.
TEST_F(OnlineClient, AChosenEntryPlaysInTheSameWorldAndTheBoardComesBackWithTheSaveUntouched) {
    auto server = StartServer();
    KeepBotRun();
    const long long ms = BotRun()["timeMs"];
    fs::create_directories(data_);
    std::ofstream(data_ + "/prefs.json")
        << R"({"version": 1, "ints": {"CurrentLevel": 3, "Difficulty": 2, "DifficultySet": 1}, "floats": {}})";
    engine::PlayerPrefs::Open(data_);
    const std::string assets = std::string(SCHILDWACHT_SOURCE_DIR) + "/assets";
    engine::platform::ServiceOptions options;
    options.assetRoot = assets;
    engine::platform::StartServices(options);
    auto owned = Service(server->port());
    OnlineGamesService* games = owned.get();
    engine::platform::SetGamesService(std::move(owned));

    // The bot's run goes up as the proof of the viewer's score and is listed.
    games->Authenticate(SignInInteractivity::CanPromptAlways, nullptr);
    games->ReportScore(ms, kBoard1, nullptr);
    ASSERT_TRUE(PumpUntil(*games, [&] { return games->queuedRuns() == 0 && games->idle(); }));
    ASSERT_EQ(Verdict(server->port())["status"], "verified");

    engine::Input::Reset();
    engine::World world(assets);
    engine::ui::UISystem ui;
    engine::NullRenderer renderer({1280, 720});
    app::BoardWatch board;
    board.ListenTo(*games);
    long long frame = 0;
    world.hooks.input = [&] {
        board.Inputs(world, frame);
        ui.ProcessInput(world, renderer);
    };
    world.hooks.cameras = [&] { engine::CameraDirector::UpdateAll(world); };
    world.hooks.endOfFrame = [] { engine::Input::BeginFrame(); };
    // As the window's loop steps it: a frame, then what comes between two frames.
    auto step = [&] {
        ++frame;
        world.Frame(1.0f / 60.0f);
        board.Between(world, frame);
    };
    world.LoadBuildList();
    world.LoadSceneNow(0);
    for (int i = 0; i < 90; ++i) step();
    const auto before = FilesUnder(data_);
    ASSERT_TRUE(before.count("prefs.json"));

    games->ShowLeaderboardUI(kBoard1, engine::platform::LeaderboardTimeSpan::AllTime);
    for (int i = 0; i < 1000 && games->entries().empty(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(games->entries().empty());
    games->screen()->GetComponent<engine::platform::ServiceScreen>()->Choose(0);
    for (int i = 0; i < 1000 && !board.watching(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(board.watching()) << testing::PrintToString(lines_);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_TRUE(engine::PlayerPrefs::FilePath().empty()) << "the replay plays on preferences in memory";
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Difficulty"), BotRun()["difficulty"].get<int>());
    EXPECT_EQ(engine::platform::OnlineGames(), nullptr) << "the replay posts nothing";
    bool storedInMemory = false;
    for (int i = 0; i < 60 * 700 && board.watching(); ++i) {
        step();
        storedInMemory = storedInMemory || engine::PlayerPrefs::GetInt("isDone1") == 1;
    }
    ASSERT_FALSE(board.watching());
    EXPECT_TRUE(storedInMemory) << "the replay's exit stored its level as done, in its own preferences";
    EXPECT_EQ(board.lastExitMs(), std::optional<std::int64_t>(ms)) << "the replay reached the exit at the run's time";

    // Back in the main menu with the board open, on the viewer's own save and services.
    EXPECT_EQ(world.activeSceneIndex(), 0);
    EXPECT_NE(games->screen(), nullptr);
    EXPECT_EQ(engine::platform::OnlineGames(), games);
    EXPECT_EQ(engine::PlayerPrefs::FilePath(), fs::path(data_) / "prefs.json");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("CurrentLevel"), 3);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("isDone1"), 0);
    for (int i = 0; i < 30; ++i) step();

    // Watched again, and left early: pause, then MAIN MENU.
    for (int i = 0; i < 1000 && games->entries().empty(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(games->entries().empty()) << "the board came back with its entries";
    games->screen()->GetComponent<engine::platform::ServiceScreen>()->Choose(0);
    for (int i = 0; i < 1000 && !board.watching(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(board.watching());
    for (int i = 0; i < 120; ++i) step();
    auto click = [&](const std::string& path) {
        engine::GameObject* o = world.FindPath(path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<engine::ui::Button>()->Click();
    };
    click("PlayerUI/PauseButton");
    step();
    click("PauseMenu/PauseUI/MainMenuButton");
    for (int i = 0; i < 600 && board.watching(); ++i) step();
    EXPECT_FALSE(board.watching()) << "leaving the replay's level ends it";
    EXPECT_EQ(board.lastExitMs(), std::nullopt);
    EXPECT_EQ(world.activeSceneIndex(), 0);
    EXPECT_NE(games->screen(), nullptr);
    EXPECT_EQ(engine::PlayerPrefs::FilePath(), fs::path(data_) / "prefs.json");
    for (int i = 0; i < 30; ++i) step();
    const auto after = FilesUnder(data_);
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name << " changed";
    for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " is new";

    world.hooks = {};
    board.Stop();
    EXPECT_FALSE(games->onWatch) << "the service no longer calls into the board";
    engine::platform::StopServices();
    engine::PlayerPrefs::OpenInMemory();
    engine::Time::timeScale = 1;
}

// The window's offscreen driver (its GL stack loads with dlopen, which a sanitizer build's leak
// checker cannot name).
testing_support::RunResult RunWindow(const std::vector<std::string>& args) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const char* asanWas = std::getenv("ASAN_OPTIONS");
    const std::string asan = asanWas ? asanWas : "";
    setenv("ASAN_OPTIONS", (asan.empty() ? std::string("detect_leaks=0") : asan + ":detect_leaks=0").c_str(), 1);
    auto r = testing_support::RunGame(args);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
    if (asanWas) setenv("ASAN_OPTIONS", asan.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
    return r;
}

// Plays level 1 in real time (about 50 s).
TEST(WindowRuns, AWatchedRunReachesTheExitAndLeavesTheViewersSaveAsItWas) {
    const std::string dir = server_support::TempFolder("client-watch");
    const std::string prefs = R"({"version": 1, "ints": {"CurrentLevel": 3, "Difficulty": 2, "DifficultySet": 1}, "floats": {}})";
    fs::create_directories(dir + "/data");
    std::ofstream(dir + "/data/prefs.json") << prefs;
    const std::string before = ReadFile(dir + "/data/prefs.json");
    std::ofstream(dir + "/run.json") << BotRun().dump();
    const auto r = RunWindow({"--watch", dir + "/run.json", "--data-dir", dir + "/data", "--trace", dir + "/trace.jsonl"});
    ASSERT_EQ(r.status, 0) << r.output;
    // The replay played to the exit: the watched game's own preferences hold the level's time.
    const auto lines = testing_support::TraceLines(dir + "/trace.jsonl");
    ASSERT_FALSE(lines.empty());
    const json end = lines.back()["end"]["prefs"];
    EXPECT_TRUE(end.dump().find("isDone1") != std::string::npos) << end;
    EXPECT_TRUE(end.dump().find("Highscore1") != std::string::npos) << end;
    // The viewer's save is as it was, and no run of the watched game is kept.
    EXPECT_EQ(ReadFile(dir + "/data/prefs.json"), before);
    EXPECT_FALSE(fs::exists(dir + "/data/replays"));
    EXPECT_FALSE(fs::exists(dir + "/data/games.json"));
    fs::remove_all(dir);
}

// The bot plays level 1 in the window (about 50 s): its run is kept and verifies headless.
TEST(WindowRuns, ALevelFinishedInTheWindowKeepsARunThatVerifies) {
    const std::string dir = server_support::TempFolder("client-window");
    const auto r = RunWindow({"--autopilot", "--scene", "1", "--difficulty", "1", "--seconds", "50", "--data-dir", dir});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<fs::path> runs;
    if (fs::exists(dir + "/replays"))
        for (const auto& e : fs::directory_iterator(dir + "/replays")) runs.push_back(e.path());
    ASSERT_EQ(runs.size(), 1u) << r.output;
    EXPECT_TRUE(std::regex_match(runs[0].filename().string(), std::regex("level1-[0-9]+\\.json")));
    const auto v = testing_support::RunGame({"--headless", "--verify", runs[0].string()});
    EXPECT_EQ(v.status, 0) << v.output;
    EXPECT_EQ(v.output.rfind("verified ", 0), 0u) << v.output;
    fs::remove_all(dir);
}

}  // namespace
