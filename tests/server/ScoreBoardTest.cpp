// The boards with 100,000 verified runs in the store, on SQLite and PostgreSQL: the query plan
// reads the first rows of the board's index (no scan of the runs, no sort), and the boards kept
// by the migration from runs already verified are the ones the runs themselves give.
//
// With SCHILDWACHT_SCORES_BENCH=1 (./dev bench) it also times 2,000 board reads against the
// budget of 5 ms p99, on CPU time: this thread's for SQLite, this thread's and the PostgreSQL
// backend's for PostgreSQL.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <pqxx/pqxx>
#include <set>

#include "server/Schema.h"
#include "server/ServerSupport.h"
#include "server/Store.h"

using server_support::PostgresCluster;

namespace {

constexpr int kRuns = 100000;
constexpr int kPlayers = 5000;

// Runs spread over six levels, three difficulties and 5,000 players, nearly all verified, in
// a store at the first migration; then the store is opened and migrates the rest.
std::vector<std::string> FillAtFirstMigration(scores::Dialect d) {
    std::vector<std::string> s = {"CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY)"};
    const std::vector<scores::Migration> migrations = scores::Migrations(d);
    for (const std::string& m : migrations.at(0).statements) s.push_back(m);
    s.push_back("INSERT INTO schema_migrations (version) VALUES (1)");
    const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    s.push_back(series + std::to_string(kPlayers) +
                ") INSERT INTO players (name, name_key, token_lookup, token_hash, created_at)"
                " SELECT 'Guard-' || i, 'guard-' || i, 'lookup' || i, 'hash', 0 FROM n");
    // Every 50th run rejected and every 49th pending: neither may reach a board. Times repeat,
    // so ties between players are common.
    s.push_back(series + std::to_string(kRuns) +
                ") INSERT INTO runs (player_id, level, difficulty, time_ms, document, status, verified_order, submitted_at)"
                " SELECT 1 + (i * 7) % " + std::to_string(kPlayers) + ", 1 + i % 6, 1 + (i / 6) % 3, 60000 + (i * 7919) % 5000, '{}',"
                " CASE WHEN i % 50 = 0 THEN 'rejected' WHEN i % 49 = 0 THEN 'pending' ELSE 'verified' END,"
                " CASE WHEN i % 50 = 0 OR i % 49 = 0 THEN NULL ELSE i END, 0 FROM n");
    s.push_back("UPDATE counters SET value = " + std::to_string(kRuns) + " WHERE name = 'verified'");
    return s;
}

// The board straight from the runs: the best of each player, first verified among equals.
const char* kBoardFromRuns =
    "SELECT p.name, b.time_ms, b.difficulty, b.id FROM ("
    " SELECT id, player_id, time_ms, difficulty, verified_order,"
    "  ROW_NUMBER() OVER (PARTITION BY player_id ORDER BY time_ms, verified_order) AS n"
    " FROM runs WHERE level = ? AND status = 'verified' AND (? = 0 OR difficulty = ?)) b "
    "JOIN players p ON p.id = b.player_id WHERE b.n = 1 ORDER BY b.time_ms, b.verified_order LIMIT ?";

using Rows = std::vector<std::vector<std::string>>;

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A raw connection to the store's database, beside the store itself.
class Raw {
public:
    virtual ~Raw() = default;
    virtual Rows Query(const std::string& sql, const std::vector<long long>& params = {}) = 0;
    virtual std::string Plan(const std::string& sql, const std::vector<long long>& params) = 0;
    virtual double OtherCpu() { return 0; }  // CPU seconds the store spent outside this thread
};

class RawSqlite : public Raw {
public:
    explicit RawSqlite(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawSqlite() override { sqlite3_close(db_); }
    Rows Query(const std::string& sql, const std::vector<long long>& params) override {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << "\n" << sql;
        for (size_t i = 0; i < params.size(); ++i) sqlite3_bind_int64(st, static_cast<int>(i + 1), params[i]);
        Rows rows;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            rows.emplace_back();
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                rows.back().push_back(t ? t : "NULL");
            }
        }
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db_) << "\n" << sql;
        sqlite3_finalize(st);
        return rows;
    }
    std::string Plan(const std::string& sql, const std::vector<long long>& params) override {
        std::string plan;
        for (const auto& row : Query("EXPLAIN QUERY PLAN " + sql, params)) plan += row.back() + "\n";
        return plan;
    }

private:
    sqlite3* db_ = nullptr;
};

class RawPostgres : public Raw {
public:
    explicit RawPostgres(const std::string& url) : c_(url) {}
    Rows Query(const std::string& sql, const std::vector<long long>& params) override {
        pqxx::work w(c_);
        const pqxx::result r = w.exec_params(scores::ForDialect(sql, scores::Dialect::Postgres),
                                             pqxx::prepare::make_dynamic_params(params));
        w.commit();
        Rows rows;
        for (const auto& row : r) {
            rows.emplace_back();
            for (const auto& f : row) rows.back().push_back(f.is_null() ? "NULL" : f.c_str());
        }
        return rows;
    }
    std::string Plan(const std::string& sql, const std::vector<long long>& params) override {
        std::string plan;
        for (const auto& row : Query("EXPLAIN " + sql, params)) plan += row[0] + "\n";
        return plan;
    }

private:
    pqxx::connection c_;
};

enum class BoardKind { Sqlite, Postgres };

class ScoreBoard : public testing::TestWithParam<BoardKind> {
protected:
    void SetUp() override {
        // Before the store is filled: a skipped timing costs nothing.
        if (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()).rfind("BoardReadBudget", 0) == 0 &&
            !std::getenv("SCHILDWACHT_SCORES_BENCH"))
            GTEST_SKIP() << "a timing: ./dev bench runs it";
        dir_ = server_support::TempFolder("scores-board");
        if (GetParam() == BoardKind::Postgres) {
            const std::string why = PostgresCluster::Unavailable();
            if (!why.empty()) GTEST_SKIP() << "PostgreSQL cases skipped: " << why;
            cluster_ = std::make_unique<PostgresCluster>();
            ASSERT_TRUE(cluster_->ok()) << "the throw-away PostgreSQL cluster did not start";
            url_ = cluster_->NewDatabase();
            raw_ = std::make_unique<RawPostgres>(url_);
        } else {
            url_ = "sqlite:" + dir_ + "/scores.db";
            raw_ = std::make_unique<RawSqlite>(dir_ + "/scores.db");
        }
        const auto dialect = GetParam() == BoardKind::Postgres ? scores::Dialect::Postgres : scores::Dialect::Sqlite;
        for (const std::string& s : FillAtFirstMigration(dialect)) raw_->Query(s);
        store_ = scores::OpenStore(url_);
        if (GetParam() == BoardKind::Postgres) raw_->Query("ANALYZE");
    }
    void TearDown() override {
        store_.reset();
        raw_.reset();
        cluster_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_, url_;
    std::unique_ptr<PostgresCluster> cluster_;
    std::unique_ptr<Raw> raw_;
    std::unique_ptr<scores::Store> store_;
};

TEST_P(ScoreBoard, TheMigratedBoardsAreTheRunsOwnAndAnIndexServesThemInOrder) {
    ASSERT_TRUE(store_);
    for (int level : {1, 4, 6}) {
        for (int difficulty : {0, 1, 3}) {
            for (int limit : {1, 10, 100}) {
                SCOPED_TRACE(testing::Message() << "level " << level << " difficulty " << difficulty << " limit " << limit);
                const Rows expected = raw_->Query(kBoardFromRuns, {level, difficulty, difficulty, limit});
                ASSERT_EQ(expected.size(), static_cast<size_t>(limit));
                const auto board = store_->Board(level, difficulty, limit);
                ASSERT_EQ(board.size(), expected.size());
                for (size_t i = 0; i < board.size(); ++i) {
                    EXPECT_EQ(board[i].player, expected[i][0]) << "rank " << i + 1;
                    EXPECT_EQ(std::to_string(board[i].timeMs), expected[i][1]) << "rank " << i + 1;
                    EXPECT_EQ(std::to_string(board[i].difficulty), expected[i][2]) << "rank " << i + 1;
                    EXPECT_EQ(std::to_string(board[i].runId), expected[i][3]) << "rank " << i + 1;
                }
            }
        }
    }

    const std::string plan = raw_->Plan(scores::sql::kBoard, {1, 2, 10});
    if (GetParam() == BoardKind::Sqlite) {
        EXPECT_NE(plan.find("USING INDEX bests_board (level=? AND difficulty=?)"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << "the board is read in index order, not sorted\n" << plan;
        EXPECT_EQ(plan.find("SCAN b"), std::string::npos) << plan;
    } else {
        EXPECT_NE(plan.find("Index Scan using bests_board on bests"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("Sort"), std::string::npos) << "the board is read in index order, not sorted\n" << plan;
        EXPECT_EQ(plan.find("Seq Scan on bests"), std::string::npos) << plan;
    }
}

TEST_P(ScoreBoard, BoardReadBudget) {
    ASSERT_TRUE(store_);
    std::function<double()> backendCpu = [] { return 0.0; };
    if (GetParam() == BoardKind::Postgres) {
        // The store's pooled connection is the one backend that is not this test's raw one.
        const Rows other = raw_->Query("SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND backend_type = 'client backend'"
            " AND pid <> pg_backend_pid()");
        ASSERT_EQ(other.size(), 1u);
        const std::string stat = "/proc/" + other[0][0] + "/schedstat";
        backendCpu = [stat] {
            std::ifstream in(stat);
            double ns = 0;
            in >> ns;
            return ns * 1e-9;
        };
    }
    std::vector<double> cpu, wall;
    for (int i = 0; i < 2000; ++i) {
        const int level = 1 + i % 6, difficulty = i % 4;
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpu(), b0 = backendCpu();
        const auto board = store_->Board(level, difficulty, 10);
        cpu.push_back(ThreadCpu() - c0 + backendCpu() - b0);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        ASSERT_EQ(board.size(), 10u);
    }
    auto p99 = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() * 99 / 100] * 1e3;
    };
    const double cpuP99 = p99(cpu), wallP99 = p99(wall);
    std::printf("scores: board read, %d runs in %s: p99 %.3f ms CPU, %.3f ms wall; budget p99 <= 5 ms, on CPU time %s\n",
                kRuns, GetParam() == BoardKind::Sqlite ? "SQLite" : "PostgreSQL", cpuP99, wallP99,
                cpuP99 <= 5 ? "(within)" : "(OVER)");
}

INSTANTIATE_TEST_SUITE_P(Stores, ScoreBoard, testing::Values(BoardKind::Sqlite, BoardKind::Postgres),
                         [](const auto& store) { return store.param == BoardKind::Sqlite ? "Sqlite" : "Postgres"; });

}  // namespace
