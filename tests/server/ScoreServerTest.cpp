// The score server end to end, as its own process, against SQLite and a real PostgreSQL 15:
// every endpoint, tampered runs, attacks, a kill -9 under load, and two processes sharing one
// PostgreSQL queue.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "server/ServerSupport.h"
#include "support/RunBinary.h"

using nlohmann::json;
using server_support::PostgresCluster;
using server_support::ServerProcess;
using testing_support::ReadFile;

namespace {

const json& BotRun() {
    static const json doc = [] {
        const std::string dir = server_support::TempFolder("scores-run");
        const auto r = testing_support::RunGame({"--headless", "--autopilot", "--scene", "1", "--difficulty", "1", "--data-dir", dir});
        json d;
        for (const auto& e : std::filesystem::directory_iterator(dir + "/replays")) d = json::parse(ReadFile(e.path().string()));
        std::filesystem::remove_all(dir);
        return d;
    }();
    return doc;
}

class Api {
public:
    explicit Api(int port) : client_("127.0.0.1", port) {
        client_.set_connection_timeout(2);
        client_.set_read_timeout(10);
    }
    // Waits for the server to answer its health check.
    bool Up() {
        for (int i = 0; i < 200; ++i) {
            if (auto r = client_.Get("/v1/health"); r && r->status == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    std::pair<int, json> Call(const std::string& method, const std::string& path, const json& body = nullptr,
                              const std::string& token = "") {
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        const std::string text = body.is_null() ? "" : body.dump();
        httplib::Result r = method == "GET"     ? client_.Get(path.c_str(), h)
                            : method == "PATCH" ? client_.Patch(path.c_str(), h, text, "application/json")
                                                : client_.Post(path.c_str(), h, text, "application/json");
        if (!r) return {-1, nullptr};
        json j = json::parse(r->body, nullptr, false);
        return {r->status, j};
    }
    std::string Register(const std::string& name) {
        auto [status, j] = Call("POST", "/v1/players", {{"name", name}});
        return status == 201 ? j["token"].get<std::string>() : "";
    }
    long long Post(const json& doc, const std::string& token) {
        auto [status, j] = Call("POST", "/v1/runs", doc, token);
        return status == 202 ? j["id"].get<long long>() : -status;
    }
    json Settled(long long id) {
        for (int i = 0; i < 400; ++i) {
            auto [status, j] = Call("GET", "/v1/runs/" + std::to_string(id));
            if (status == 200 && j["status"] != "pending") return j;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return nullptr;
    }
    httplib::Client& client() { return client_; }

private:
    httplib::Client client_;
};

enum class Kind { Sqlite, Postgres };

class ScoreServer : public testing::TestWithParam<Kind> {
protected:
    static void SetUpTestSuite() {
        if (PostgresCluster::Unavailable().empty()) cluster_ = new PostgresCluster();
    }
    static void TearDownTestSuite() {
        delete cluster_;
        cluster_ = nullptr;
    }
    void SetUp() override {
        dir_ = server_support::TempFolder("scores-test");
        if (GetParam() == Kind::Postgres) {
            const std::string why = PostgresCluster::Unavailable();
            if (!why.empty()) GTEST_SKIP() << "PostgreSQL cases skipped: " << why;
            ASSERT_TRUE(cluster_ && cluster_->ok()) << "the throw-away PostgreSQL cluster did not start";
            db_ = cluster_->NewDatabase();
        } else {
            db_ = "sqlite:" + dir_ + "/scores.db";
        }
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> extra = {}, const std::string& log = "server.log") {
        auto s = std::make_unique<ServerProcess>(db_, extra, dir_ + "/" + log);
        return s;
    }
    std::string Log(const std::string& name = "server.log") { return ReadFile(dir_ + "/" + name); }

    static PostgresCluster* cluster_;
    std::string dir_, db_;
};
PostgresCluster* ScoreServer::cluster_ = nullptr;

TEST_P(ScoreServer, EveryEndpointFromRegistrationToTheBoard) {
    auto server = Start({"--allow-origin", "https://play.example"});
    Api api(server->port());
    ASSERT_TRUE(api.Up()) << Log();

    // Players: the name rules, uniqueness without regard to case, SQL-looking names as names.
    for (const char* bad : {"ab", "seventeen chars!!", "Bob!", "Ünal", " Bob", "Robert'); DROP TABLE players;--"}) {
        auto [status, j] = api.Call("POST", "/v1/players", {{"name", bad}});
        EXPECT_EQ(status, 400) << bad;
        EXPECT_TRUE(j.contains("error")) << bad;
    }
    EXPECT_EQ(api.Call("POST", "/v1/players", {{"nom", "Bob"}}).first, 400);
    auto [created, player] = api.Call("POST", "/v1/players", {{"name", "Guard-0042"}});
    ASSERT_EQ(created, 201);
    std::string token = player["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(api.Call("POST", "/v1/players", {{"name", "guard-0042"}}).first, 409);
    const std::string other = api.Register("DROP TABLE runs");
    ASSERT_FALSE(other.empty()) << "a name that reads like SQL is just a name";

    // Token rotation: the old one stops working.
    auto [rotated, fresh] = api.Call("POST", "/v1/players/me/token", nullptr, token);
    ASSERT_EQ(rotated, 200);
    EXPECT_EQ(api.Call("POST", "/v1/players/me/token", nullptr, token).first, 401);
    EXPECT_EQ(api.Post(BotRun(), token), -401);
    token = fresh["token"];
    EXPECT_EQ(api.Call("POST", "/v1/players/me/token", nullptr, "").first, 401);

    // Rename: free names only, its own in another case included.
    EXPECT_EQ(api.Call("PATCH", "/v1/players/me", {{"name", "drop table RUNS"}}, token).first, 409);
    EXPECT_EQ(api.Call("PATCH", "/v1/players/me", {{"name", "GUARD-0042"}}, token).first, 200);
    EXPECT_EQ(api.Call("PATCH", "/v1/players/me", {{"name", "Wacht"}}, token).first, 200);
    EXPECT_EQ(api.Call("PATCH", "/v1/players/me", {{"name", "x"}}, token).first, 400);

    // Runs: accepted pending, then verified or rejected with the reason.
    json lowered = BotRun();
    lowered["timeMs"] = lowered["timeMs"].get<long long>() - 1;
    json asLevel2 = BotRun();
    asLevel2["level"] = 2;
    json changed = BotRun();
    changed["inputs"]["actions"][0]["joystick"] = {-1.0, 0.0};
    json old = BotRun();
    old["version"] = "0.0.1";
    auto [posted, pending] = api.Call("POST", "/v1/runs", BotRun(), token);
    ASSERT_EQ(posted, 202);
    EXPECT_EQ(pending["status"], "pending");
    const long long good = pending["id"];
    std::map<long long, std::string> tampered = {{api.Post(lowered, token), "time differs: "},
                                                 {api.Post(asLevel2, token), "does not reach the exit"},
                                                 {api.Post(changed, token), "does not reach the exit"},
                                                 {api.Post(old, token), "version 0.0.1 is not this build's"}};
    EXPECT_EQ(api.Post(json{{"format", 1}}, token), -400);
    const json verified = api.Settled(good);
    ASSERT_FALSE(verified.is_null());
    EXPECT_EQ(verified["status"], "verified") << verified;
    EXPECT_EQ(verified["player"], "Wacht");
    EXPECT_EQ(verified["timeMs"], BotRun()["timeMs"]);
    EXPECT_EQ(verified["level"], 1);
    EXPECT_EQ(verified["difficulty"], 1);
    EXPECT_TRUE(verified["reason"].is_null());
    // The same time by another player, verified after it: the tie goes to the first verified.
    const long long byOther = api.Post(BotRun(), other);
    for (const auto& [id, reason] : tampered) {
        const json r = api.Settled(id);
        ASSERT_FALSE(r.is_null());
        EXPECT_EQ(r["status"], "rejected");
        EXPECT_EQ(r["reason"].get<std::string>().rfind(reason, 0), 0u) << r;
    }
    ASSERT_EQ(api.Settled(byOther)["status"], "verified");

    // The board: verified runs only, best per player, ties in verification order.
    auto [boardStatus, board] = api.Call("GET", "/v1/leaderboards/1");
    ASSERT_EQ(boardStatus, 200);
    EXPECT_EQ(board["level"], 1);
    ASSERT_EQ(board["entries"].size(), 2u) << board;
    EXPECT_EQ(board["entries"][0]["player"], "Wacht");
    EXPECT_EQ(board["entries"][0]["rank"], 1);
    EXPECT_EQ(board["entries"][0]["runId"], good);
    EXPECT_EQ(board["entries"][0]["difficulty"], 1);
    EXPECT_EQ(board["entries"][1]["player"], "DROP TABLE runs");
    EXPECT_EQ(board["entries"][1]["rank"], 2);
    EXPECT_EQ(api.Call("GET", "/v1/leaderboards/1?difficulty=1&limit=1").second["entries"].size(), 1u);
    EXPECT_EQ(api.Call("GET", "/v1/leaderboards/1?difficulty=2").second["entries"].size(), 0u);
    EXPECT_EQ(api.Call("GET", "/v1/leaderboards/2").second["entries"].size(), 0u) << "the level-2 claim was rejected";
    EXPECT_EQ(api.Call("GET", "/v1/leaderboards/1?limit=101").first, 400);
    EXPECT_EQ(api.Call("GET", "/v1/leaderboards/1?difficulty=4").first, 400);
    EXPECT_EQ(api.Call("GET", "/v1/leaderboards/x").first, 404);

    // The replay: the document as posted.
    auto replay = api.client().Get(("/v1/runs/" + std::to_string(good) + "/replay").c_str());
    ASSERT_TRUE(replay);
    EXPECT_EQ(json::parse(replay->body), BotRun());
    EXPECT_EQ(api.Call("GET", "/v1/runs/999999").first, 404);
    EXPECT_EQ(api.Call("GET", "/v1/runs/999999/replay").first, 404);

    // CORS: the allowed origin is answered, preflights too; others get no CORS headers.
    auto cors = api.client().Get("/v1/health", {{"Origin", "https://play.example"}});
    ASSERT_TRUE(cors);
    EXPECT_EQ(cors->get_header_value("Access-Control-Allow-Origin"), "https://play.example");
    auto foreign = api.client().Get("/v1/health", {{"Origin", "https://evil.example"}});
    EXPECT_FALSE(foreign->has_header("Access-Control-Allow-Origin"));
    auto preflight = api.client().Options("/v1/runs", {{"Origin", "https://play.example"},
                                                       {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    EXPECT_EQ(api.client().Options("/v1/runs", {{"Origin", "https://evil.example"}})->status, 403);

    // One line a request, with no token in it.
    server->Stop(SIGTERM);
    const std::string log = Log();
    EXPECT_NE(log.find("GET /v1/health 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("POST /v1/runs 202 "), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find(other), std::string::npos);
}

TEST_P(ScoreServer, AttacksAreAnsweredAndHealthAnswersThroughout) {
    auto server = Start({"--runs-per-minute", "2", "--players-per-hour", "3", "--read-timeout", "1", "--threads", "8"});
    Api api(server->port());
    ASSERT_TRUE(api.Up()) << Log();
    auto healthy = [&] { return api.Call("GET", "/v1/health").first == 200; };

    // Rate limits: new players per address, runs per token.
    const std::string token = api.Register("Erste");
    EXPECT_FALSE(api.Register("Zweite").empty());
    EXPECT_FALSE(api.Register("Dritte").empty());
    EXPECT_EQ(api.Call("POST", "/v1/players", {{"name", "Vierte"}}).first, 429);
    json junk = {{"format", 1}};
    EXPECT_EQ(api.Post(junk, token), -400);
    EXPECT_EQ(api.Post(junk, token), -400);
    EXPECT_EQ(api.Post(junk, token), -429);

    // Bodies: 1 MB + 1 is refused unread, and nesting past the game's JSON limit is a 400.
    const std::string big(1024 * 1024 + 1, ' ');
    auto r = api.client().Post("/v1/players", big, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    auto deep = api.client().Post("/v1/players", std::string(100000, '[') + std::string(100000, ']'), "application/json");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->status, 400);
    EXPECT_TRUE(healthy());

    // Slow clients: half a request each, held open. The server keeps answering, and drops
    // them once the read timeout has passed.
    std::vector<int> slow;
    for (int i = 0; i < 4; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(server->port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        const char* part = "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n";
        ASSERT_GT(write(s, part, strlen(part)), 0);
        slow.push_back(s);
    }
    EXPECT_TRUE(healthy());
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_TRUE(healthy());
    for (int s : slow) {
        timeval tv{2, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[256];
        // Closed (0) or answered and closed: either way it no longer holds a thread.
        ssize_t n;
        while ((n = read(s, buf, sizeof buf)) > 0) {
        }
        EXPECT_EQ(n, 0) << "the server closed the slow connection";
        close(s);
    }
    EXPECT_TRUE(healthy());
}

// A kill -9 with runs in flight: what was verified stays verified, and what was pending is
// verified after the restart.
TEST_P(ScoreServer, NothingIsLostToAKillAndPendingRunsAreVerifiedAfterTheRestart) {
    std::vector<long long> ids;
    std::set<long long> verifiedBefore;
    {
        auto server = Start({"--workers", "1", "--runs-per-minute", "1000"});
        Api api(server->port());
        ASSERT_TRUE(api.Up()) << Log();
        const std::string token = api.Register("Standhaft");
        for (int i = 0; i < 8; ++i) ids.push_back(api.Post(BotRun(), token));
        ASSERT_GT(ids.back(), 0);
        ASSERT_FALSE(api.Settled(ids[0]).is_null());
        server->Stop(SIGKILL);
    }
    {
        auto server = Start({"--workers", "2"}, "after.log");
        Api api(server->port());
        ASSERT_TRUE(api.Up()) << Log("after.log");
        for (long long id : ids) {
            const json r = api.Settled(id);
            ASSERT_FALSE(r.is_null()) << id;
            EXPECT_EQ(r["status"], "verified") << r;
        }
        EXPECT_EQ(api.Call("GET", "/v1/leaderboards/1").second["entries"].size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreServer, testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const auto& store) { return store.param == Kind::Sqlite ? "Sqlite" : "Postgres"; });

// Two server processes on one PostgreSQL queue: every run is verified, and by one of them only.
TEST(ScoreServerPostgres, TwoProcessesVerifyEachRunExactlyOnce) {
    const std::string why = PostgresCluster::Unavailable();
    if (!why.empty()) GTEST_SKIP() << "PostgreSQL cases skipped: " << why;
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.ok());
    const std::string db = cluster.NewDatabase();
    const std::string dir = server_support::TempFolder("scores-two");
    std::vector<long long> ids;
    {
        ServerProcess a(db, {"--workers", "1", "--runs-per-minute", "1000"}, dir + "/a.log");
        ServerProcess b(db, {"--workers", "2"}, dir + "/b.log");
        Api apiA(a.port()), apiB(b.port());
        ASSERT_TRUE(apiA.Up() && apiB.Up());
        const std::string token = apiA.Register("Zweimal");
        for (int i = 0; i < 12; ++i) ids.push_back(apiA.Post(BotRun(), token));
        for (long long id : ids) {
            const json r = apiB.Settled(id);
            ASSERT_FALSE(r.is_null());
            EXPECT_EQ(r["status"], "verified") << r;
        }
    }
    const std::string logs = ReadFile(dir + "/a.log") + ReadFile(dir + "/b.log");
    std::map<long long, int> times;
    const std::regex line(R"(run (\d+) verified)");
    for (auto it = std::sregex_iterator(logs.begin(), logs.end(), line); it != std::sregex_iterator(); ++it)
        ++times[std::stoll((*it)[1])];
    for (long long id : ids) EXPECT_EQ(times[id], 1) << "run " << id;
    EXPECT_NE(ReadFile(dir + "/b.log").find(" verified"), std::string::npos) << "the second process took a share";
    std::filesystem::remove_all(dir);
}

}  // namespace
