// The score server end to end, as its own process, against SQLite and a real PostgreSQL 15:
// every endpoint, tampered runs, attacks, a kill -9 under load, and two processes sharing one
// PostgreSQL queue.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "server/ServerClient.h"
#include "server/ServerSupport.h"
#include "support/RunBinary.h"

using nlohmann::json;
using server_support::PostgresCluster;
using server_support::ServerProcess;
using server_support::Api;
using server_support::BotRun;
using testing_support::ReadFile;

namespace {

// Bot players on loopback: each registers, then posts a run (every fourth with its time
// lowered by 1 ms, so it must end rejected) and reads boards and its run until the run is
// settled, then posts the next. Every board read checks that no run is listed twice, no
// player twice, and no run that is not verified.
class Load {
public:
    Load(int port, int clients, double seconds, bool serverMayDie)
        : port_(port), clients_(clients), seconds_(seconds), mayDie_(serverMayDie) {}

    void Start() {
        begin_ = std::chrono::steady_clock::now();
        for (int c = 0; c < clients_; ++c) threads_.emplace_back([this, c] { Client(c); });
    }
    void Stop() { stop_ = true; }
    void Join() {
        for (auto& t : threads_) t.join();
        threads_.clear();
        elapsed_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
    }

    // Accepted runs, and whether each must end verified.
    std::map<long long, bool> accepted;
    std::set<long long> verifiedSeen;  // settled verified while the load ran
    std::set<int> listedPlayers;       // the bots with an honest run accepted: each is on the board
    int rejectedSeen = 0;
    std::vector<double> boardMs;
    std::vector<std::string> faults;
    double elapsed() const { return elapsed_; }
    double P99Ms() {
        if (boardMs.empty()) return 0;
        std::vector<double> v = boardMs;
        std::sort(v.begin(), v.end());
        return v[v.size() * 99 / 100];
    }

private:
    void Fault(const std::string& f) {
        std::lock_guard lock(mutex_);
        if (faults.size() < 20) faults.push_back(f);
    }
    // For its seconds, and on a slow machine (two cores under a sanitizer) on until a first run
    // is in, or two minutes have gone: a load that posted nothing has shown nothing.
    bool Running() {
        if (stop_) return false;
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
        if (t < seconds_) return true;
        std::lock_guard lock(mutex_);
        return accepted.empty() && t < kLongest;
    }
    static constexpr double kLongest = 120;

    void Client(int c) {
        Api api(port_);
        std::string token;
        while (Running() && (token = api.Register("Bot-" + std::to_string(c))).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        json lowered = BotRun();
        lowered["timeMs"] = lowered["timeMs"].get<long long>() - 1;
        std::vector<double> times;
        for (int n = 0; Running(); ++n) {
            const bool honest = n % 4 != 3;
            const long long id = api.Post(honest ? BotRun() : lowered, token);
            if (id <= 0) {
                if (!mayDie_) Fault("a run was answered " + (id ? std::to_string(-id) : "nothing: " + api.lastError));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                accepted[id] = honest;
                if (honest) listedPlayers.insert(c);
            }
            while (Running()) {
                const int level = 1 + n % 2, difficulty = n % 4;
                const std::string path = "/v1/leaderboards/" + std::to_string(level) +
                                         (difficulty ? "?difficulty=" + std::to_string(difficulty) : std::string());
                const auto t0 = std::chrono::steady_clock::now();
                auto [status, board] = api.Call("GET", path);
                times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                if (status != 200) {
                    if (!mayDie_) Fault("a board read was answered " + std::to_string(status) + " " + api.lastError);
                } else {
                    CheckBoard(api, board);
                }
                auto [runStatus, run] = api.Call("GET", "/v1/runs/" + std::to_string(id));
                if (runStatus == 200 && run["status"] != "pending") {
                    std::lock_guard lock(mutex_);
                    if (run["status"] == "verified") verifiedSeen.insert(id);
                    else ++rejectedSeen;
                    break;
                }
                if (runStatus != 200 && !mayDie_)
                    Fault("a run read was answered " + std::to_string(runStatus) + " " + api.lastError);
            }
        }
        std::lock_guard lock(mutex_);
        boardMs.insert(boardMs.end(), times.begin(), times.end());
    }

    void CheckBoard(Api& api, const json& board) {
        std::set<long long> runs;
        std::set<std::string> players;
        for (const json& e : board["entries"]) {
            const long long id = e["runId"];
            if (!runs.insert(id).second) Fault("run " + std::to_string(id) + " listed twice: " + board.dump());
            if (!players.insert(e["player"].get<std::string>()).second) Fault("a player listed twice: " + board.dump());
            {
                std::lock_guard lock(mutex_);
                if (listedVerified_.count(id)) continue;
            }
            // A run's status only ever leaves pending once, so one that is not verified now
            // was not verified when the board listed it.
            auto [status, run] = api.Call("GET", "/v1/runs/" + std::to_string(id));
            if (status != 200) continue;
            if (run["status"] != "verified") Fault("the board lists run " + std::to_string(id) + ", " + run.dump());
            std::lock_guard lock(mutex_);
            listedVerified_.insert(id);
        }
    }

    int port_, clients_;
    double seconds_;
    bool mayDie_;
    std::atomic<bool> stop_{false};
    std::chrono::steady_clock::time_point begin_;
    double elapsed_ = 0;
    std::mutex mutex_;
    std::set<long long> listedVerified_;
    std::vector<std::thread> threads_;
};

// Posted bodies that are not run documents: the start of the bot's run, of another version (so whatever
// still reads as a run is rejected without a replay), torn, flipped, retyped, renamed,
// nested, duplicated and spliced with bytes that are not UTF-8.
std::vector<std::string> BadBodies(int count) {
    json base = BotRun();
    base["version"] = "0.0.0-attack";
    // Its first few inputs: the same shape at a thirtieth of the bytes, so the ten thousand
    // stay quick under the sanitizers too.
    json& actions = base["inputs"]["actions"];
    actions.erase(actions.begin() + std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(actions.size())), actions.end());
    const std::string text = base.dump();
    const std::vector<const char*> keys = {"format", "version", "build", "level", "difficulty", "timeMs", "inputs"};
    const std::vector<json> values = {nullptr, "", json::array(), json::object(), 1e308, -1, 18446744073709551615ull,
                                      -9223372036854775807ll, 0.5, true, std::string(3000, 'x'), "\u00fc\u20ac",
                                      json::array({json::array({json::array()})}), 9007199254740993ll};
    std::mt19937 rng(24);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::vector<std::string> out;
    while (static_cast<int>(out.size()) < count) {
        std::string b = text;
        json j = base;
        switch (out.size() % 9) {
            case 0:  // flipped bytes
                for (size_t k = 0, n = 1 + pick(8); k < n; ++k) b[pick(b.size())] = static_cast<char>(rng());
                break;
            case 1: b.resize(pick(b.size())); break;  // torn
            case 2:  // spliced bytes, not UTF-8 among them
                b.insert(pick(b.size()), std::string("\xff\xc3(\x00\x80", 5).substr(pick(5)));
                break;
            case 3: j[keys[pick(keys.size())]] = values[pick(values.size())]; b = j.dump(); break;
            case 4: j.erase(keys[pick(keys.size())]); b = j.dump(); break;
            case 5: j["extra" + std::to_string(pick(3))] = values[pick(values.size())]; b = j.dump(); break;
            case 6:  // the inputs retyped
                j["inputs"]["actions"][pick(j["inputs"]["actions"].size())] = values[pick(values.size())];
                b = j.dump();
                break;
            case 7: {  // nesting at and past the game's limit, or a key given twice
                const size_t depth = 60 + pick(1000);
                b = pick(2) ? std::string(depth, '[') + std::string(depth, ']')
                            : "{\"level\": 1, " + text.substr(1, text.size() - 2) + ", \"level\": 2}";
                break;
            }
            default:  // not an object at all
                b = values[pick(values.size())].dump();
        }
        out.push_back(std::move(b));
    }
    return out;
}

enum class ServerKind { Sqlite, Postgres };

class ScoreServer : public testing::TestWithParam<ServerKind> {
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
        if (GetParam() == ServerKind::Postgres) {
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
    // The server's own lines (not the request lines), the first few.
    std::string Complaints(const std::string& name = "server.log") {
        std::istringstream in(Log(name));
        std::string out, line;
        for (int n = 0; std::getline(in, line) && n < 10;)
            if (line.rfind("schildwacht-scores: ", 0) == 0 && line.find(" verified") == std::string::npos &&
                line.find(" rejected") == std::string::npos) {
                out += line + "\n";
                ++n;
            }
        return out;
    }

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
        const std::string why = r["reason"];
        EXPECT_EQ(why.rfind(reason, 0), 0u) << r;
    }
    ASSERT_EQ(api.Settled(byOther)["status"], "verified");
    // Its own time again: the player's first run of that time stays the one listed.
    ASSERT_EQ(api.Settled(api.Post(BotRun(), token))["status"], "verified");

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

TEST_P(ScoreServer, TenThousandBadBodiesAreEachRefusedWithAReasonWhileHealthAnswers) {
    // One verification worker: what is accepted names another version, and the queue it leaves
    // is of no interest here; the posting is.
    auto server = Start({"--runs-per-minute", "1000000", "--players-per-hour", "1000000", "--threads", "12", "--workers", "1"});
    Api api(server->port());
    ASSERT_TRUE(api.Up()) << Log();
    const std::string token = api.Register("Angreifer");
    ASSERT_FALSE(token.empty());
    const std::vector<std::string> bodies = BadBodies(10000);

    std::atomic<bool> done{false};
    std::atomic<int> healthChecks{0}, healthFailures{0};
    std::thread health([&] {
        Api h(server->port());
        while (!done) {
            if (h.Call("GET", "/v1/health").first != 200) ++healthFailures;
            ++healthChecks;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::mutex mutex;
    std::map<int, int> statuses;
    std::vector<std::string> faults;
    std::vector<std::thread> posters;
    for (int t = 0; t < 8; ++t) {
        posters.emplace_back([&, t] {
            Api a(server->port());
            for (size_t i = static_cast<size_t>(t); i < bodies.size(); i += 8) {
                // Most to the runs, a tenth to registration: both read the same way.
                const bool run = i % 10 != 0;
                httplib::Headers h = {{"Authorization", "Bearer " + token}};
                auto r = a.client().Post(run ? "/v1/runs" : "/v1/players", h, bodies[i], "application/json");
                std::lock_guard lock(mutex);
                if (!r) {
                    faults.push_back("body " + std::to_string(i) + ": no answer");
                    continue;
                }
                ++statuses[r->status];
                const json answer = json::parse(r->body, nullptr, false);
                const bool fine = r->status == 202 || r->status == 201 || r->status == 409 || r->status == 429 ||
                                  (r->status == 400 && answer.is_object() && answer["error"].is_string() &&
                                   !answer["error"].get<std::string>().empty());
                if (!fine && faults.size() < 10)
                    faults.push_back("body " + std::to_string(i) + " (" + bodies[i].substr(0, 80) + "): " +
                                     std::to_string(r->status) + " " + r->body);
            }
        });
    }
    for (auto& t : posters) t.join();
    done = true;
    health.join();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front() << "\n"
                                << Complaints();
    EXPECT_EQ(healthFailures, 0) << "of " << healthChecks << " health checks";
    EXPECT_GT(healthChecks, 10);
    EXPECT_GT(statuses[400], 5000) << "most bodies are refused as they are read";
    EXPECT_EQ(api.Call("GET", "/v1/health").first, 200);
    // Whatever was accepted names another version: nothing reaches a board.
    EXPECT_EQ(api.Call("GET", "/v1/leaderboards/1").second["entries"].size(), 0u);
}

// Bot players on loopback: every accepted run ends verified or rejected, as it should, and no
// board ever lists a run twice or one that is not verified. SCHILDWACHT_SCORES_LOAD=CLIENTSxSECONDS
// sizes it (./dev bench: 200x60); the figures are printed, never judged here.
TEST_P(ScoreServer, LoadOnLoopbackSettlesEveryRunAndListsOnlyVerifiedOnes) {
    int clients = 20, seconds = 10;
    if (const char* v = std::getenv("SCHILDWACHT_SCORES_LOAD")) std::sscanf(v, "%dx%d", &clients, &seconds);
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = std::max(1, cores / 2);
    auto server = Start({"--runs-per-minute", "1000000", "--players-per-hour", "1000000", "--threads",
                         std::to_string(clients + 8), "--workers", std::to_string(workers)});
    Api api(server->port());
    ASSERT_TRUE(api.Up()) << Log();
    Load load(server->port(), clients, seconds, false);
    load.Start();
    load.Join();
    EXPECT_TRUE(load.faults.empty()) << load.faults.size() << " faults, the first: " << load.faults.front() << "\n"
                                     << Complaints();
    ASSERT_FALSE(load.accepted.empty());
    int verified = 0;
    for (const auto& [id, honest] : load.accepted) {
        const json r = api.Settled(id);
        ASSERT_FALSE(r.is_null()) << "run " << id << " still pending";
        EXPECT_EQ(r["status"], honest ? "verified" : "rejected") << r;
        verified += r["status"] == "verified";
    }
    const json board = api.Call("GET", "/v1/leaderboards/1?limit=100").second;
    EXPECT_EQ(board["entries"].size(), std::min<size_t>(load.listedPlayers.size(), 100)) << "every bot has its best listed";
    std::printf("scores load (%s): %d clients for %.1f s; %zu runs accepted, %zu verified and %d rejected while it ran, "
                "%d verified in all; board read p99 %.2f ms over %zu reads; %.2f runs verified a second, "
                "%.2f a second per verification core (%d workers)\n",
                GetParam() == ServerKind::Sqlite ? "SQLite" : "PostgreSQL", clients, load.elapsed(), load.accepted.size(),
                load.verifiedSeen.size(), load.rejectedSeen, verified, load.P99Ms(), load.boardMs.size(),
                static_cast<double>(load.verifiedSeen.size()) / load.elapsed(),
                static_cast<double>(load.verifiedSeen.size()) / load.elapsed() / workers, workers);
}

// A kill -9 under load: what was verified stays verified, and every run that was accepted is
// settled after the restart, pending ones included.
TEST_P(ScoreServer, NothingIsLostToAKillAndPendingRunsAreVerifiedAfterTheRestart) {
    std::set<long long> verifiedBefore;
    std::map<long long, bool> accepted;
    size_t players = 0;
    {
        auto server = Start({"--workers", "1", "--runs-per-minute", "1000000", "--players-per-hour", "1000"});
        Api api(server->port());
        ASSERT_TRUE(api.Up()) << Log();
        Load load(server->port(), 8, 120, true);
        load.Start();
        // Killed once runs have been verified and others are still waiting.
        // Up to the load's two minutes: under a sanitizer on two cores a replay takes seconds.
        for (int i = 0; i < 2400 && load.verifiedSeen.size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server->Stop(SIGKILL);
        load.Stop();
        load.Join();
        ASSERT_GE(load.verifiedSeen.size(), 3u) << Log();
        verifiedBefore = load.verifiedSeen;
        accepted = load.accepted;
        players = load.listedPlayers.size();
        ASSERT_GT(accepted.size(), verifiedBefore.size() + load.rejectedSeen) << "runs were pending at the kill";
    }
    {
        auto server = Start({"--workers", "2"}, "after.log");
        Api api(server->port());
        ASSERT_TRUE(api.Up()) << Log("after.log");
        for (const auto& [id, honest] : accepted) {
            const json r = api.Settled(id);
            ASSERT_FALSE(r.is_null()) << id;
            EXPECT_EQ(r["status"], honest ? "verified" : "rejected") << r;
            if (verifiedBefore.count(id)) {
                EXPECT_EQ(r["status"], "verified") << "verified before the kill: " << r;
            }
        }
        const json board = api.Call("GET", "/v1/leaderboards/1").second;
        EXPECT_EQ(board["entries"].size(), players) << board;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreServer, testing::Values(ServerKind::Sqlite, ServerKind::Postgres),
                         [](const auto& store) { return store.param == ServerKind::Sqlite ? "Sqlite" : "Postgres"; });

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
