// The embedded store: one SQLite file, one connection shared under a lock (SQLite serialises
// writers anyway), write-ahead logging so a killed server loses nothing it answered for. One
// server process per file: the queue's claims are kept in memory.
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <variant>

#include "server/Schema.h"
#include "server/Store.h"

namespace scores {
namespace {

using Value = std::variant<std::nullptr_t, std::int64_t, std::string>;
using Row = std::vector<Value>;

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct UniqueViolation : StoreError {
    using StoreError::StoreError;
};

class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& path) {
        std::error_code ec;
        if (const auto dir = std::filesystem::path(path).parent_path(); !dir.empty())
            std::filesystem::create_directories(dir, ec);
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA foreign_keys=ON");
        Migrate();
    }
    ~SqliteStore() override { sqlite3_close(db_); }

    bool Healthy() override {
        try {
            std::lock_guard lock(mutex_);
            return !Query(sql::kHealth, {}).empty();
        } catch (const StoreError&) {
            return false;
        }
    }

    std::optional<std::int64_t> CreatePlayer(const std::string& name, const std::string& lookup,
                                             const std::string& hash) override {
        std::lock_guard lock(mutex_);
        try {
            return std::get<std::int64_t>(Query(sql::kInsertPlayer, {name, NameKey(name), lookup, hash, Now()}).at(0)[0]);
        } catch (const UniqueViolation&) {
            return std::nullopt;
        }
    }

    std::optional<Player> PlayerByLookup(const std::string& lookup) override {
        std::lock_guard lock(mutex_);
        const auto rows = Query(sql::kPlayerByLookup, {lookup});
        if (rows.empty()) return std::nullopt;
        return Player{std::get<std::int64_t>(rows[0][0]), std::get<std::string>(rows[0][1]),
                      std::get<std::string>(rows[0][2])};
    }

    void SetToken(std::int64_t player, const std::string& lookup, const std::string& hash) override {
        std::lock_guard lock(mutex_);
        Query(sql::kSetToken, {lookup, hash, player});
    }

    bool Rename(std::int64_t player, const std::string& name) override {
        std::lock_guard lock(mutex_);
        try {
            Query(sql::kRename, {name, NameKey(name), player});
            return true;
        } catch (const UniqueViolation&) {
            return false;
        }
    }

    std::int64_t AddRun(const NewRun& r) override {
        std::lock_guard lock(mutex_);
        return std::get<std::int64_t>(
            Query(sql::kInsertRun, {r.playerId, std::int64_t{r.level}, std::int64_t{r.difficulty}, r.timeMs, r.document, Now()})
                .at(0)[0]);
    }

    std::optional<RunInfo> Run(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        const auto rows = Query(sql::kRun, {id});
        if (rows.empty()) return std::nullopt;
        const Row& r = rows[0];
        RunInfo info;
        info.id = std::get<std::int64_t>(r[0]);
        info.status = std::get<std::string>(r[1]);
        if (auto* s = std::get_if<std::string>(&r[2])) info.reason = *s;
        info.level = static_cast<int>(std::get<std::int64_t>(r[3]));
        info.difficulty = static_cast<int>(std::get<std::int64_t>(r[4]));
        info.timeMs = std::get<std::int64_t>(r[5]);
        info.player = std::get<std::string>(r[6]);
        return info;
    }

    std::optional<std::string> Document(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        const auto rows = Query(sql::kDocument, {id});
        if (rows.empty()) return std::nullopt;
        return std::get<std::string>(rows[0][0]);
    }

    std::vector<BoardEntry> Board(int level, int difficulty, int limit) override {
        std::lock_guard lock(mutex_);
        const auto rows = Query(sql::kBoard, {std::int64_t{level}, std::int64_t{difficulty}, std::int64_t{limit}});
        std::vector<BoardEntry> out;
        for (const Row& r : rows)
            out.push_back({std::get<std::string>(r[0]), std::get<std::int64_t>(r[1]),
                           static_cast<int>(std::get<std::int64_t>(r[2])), std::get<std::int64_t>(r[3])});
        return out;
    }

    std::unique_ptr<Job> TakePending() override {
        std::lock_guard lock(mutex_);
        const auto rows = Query(sql::kPending, {static_cast<std::int64_t>(taken_.size() + 1)});
        for (const Row& r : rows) {
            const std::int64_t id = std::get<std::int64_t>(r[0]);
            if (taken_.count(id)) continue;
            taken_.insert(id);
            auto job = std::make_unique<SqliteJob>(*this);
            job->id = id;
            job->document = std::get<std::string>(r[1]);
            return job;
        }
        return nullptr;
    }

private:
    class SqliteJob final : public Job {
    public:
        explicit SqliteJob(SqliteStore& s) : store_(s) {}
        ~SqliteJob() override {
            std::lock_guard lock(store_.mutex_);
            store_.taken_.erase(id);
        }
        void Finish(bool verified, const std::string& reason) override {
            std::lock_guard lock(store_.mutex_);
            store_.Exec("BEGIN IMMEDIATE");
            try {
                Value order = nullptr;
                if (verified) order = std::get<std::int64_t>(store_.Query(sql::kNextVerifiedOrder, {}).at(0)[0]);
                store_.Query(sql::kFinishRun, {std::string(verified ? "verified" : "rejected"),
                                               verified ? Value(nullptr) : Value(reason), order, id});
                if (verified) {
                    store_.Query(sql::kKeepBest, {id});
                    store_.Query(sql::kKeepBestOfAll, {id});
                }
                store_.Exec("COMMIT");
            } catch (...) {
                store_.Exec("ROLLBACK");
                throw;
            }
        }

    private:
        SqliteStore& store_;
    };

    void Migrate() {
        std::lock_guard lock(mutex_);
        Exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
        Exec("BEGIN IMMEDIATE");
        try {
            std::set<std::int64_t> applied;
            for (const Row& r : Query(sql::kApplied, {})) applied.insert(std::get<std::int64_t>(r[0]));
            for (const Migration& m : Migrations(Dialect::Sqlite)) {
                if (applied.count(m.number)) continue;
                for (const std::string& s : m.statements) Exec(s);
                Query(sql::kRecordMigration, {std::int64_t{m.number}});
            }
            Exec("COMMIT");
        } catch (...) {
            Exec("ROLLBACK");
            throw;
        }
    }

    void Exec(const std::string& text) { Query(text, {}); }

    std::vector<Row> Query(const std::string& text, const std::vector<Value>& params) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } fin{st};
        for (size_t i = 0; i < params.size(); ++i) {
            const int at = static_cast<int>(i + 1);
            if (auto* n = std::get_if<std::int64_t>(&params[i])) sqlite3_bind_int64(st, at, *n);
            else if (auto* s = std::get_if<std::string>(&params[i]))
                sqlite3_bind_text(st, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
            else sqlite3_bind_null(st, at);
        }
        std::vector<Row> rows;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                const std::string why = std::string("sqlite: ") + sqlite3_errmsg(db_);
                if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) throw UniqueViolation(why);
                throw StoreError(why);
            }
            Row row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, c))); break;
                    case SQLITE_NULL: row.emplace_back(nullptr); break;
                    default: {
                        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        row.emplace_back(std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, c))));
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    std::set<std::int64_t> taken_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace scores
