// The shared store: PostgreSQL through libpqxx, for several server processes on one queue.
// A worker holds the run it verifies locked (FOR UPDATE SKIP LOCKED) in an open transaction
// until its verdict commits; should the process die, the lock goes with its connection and
// the run is pending for the others.
#include <pqxx/pqxx>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "server/Schema.h"
#include "server/Store.h"

namespace scores {
namespace {

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Q(const char* text) { return ForDialect(text, Dialect::Postgres); }

// At most `limit` connections, shared by the HTTP threads and the workers: a server with
// hundreds of HTTP threads would otherwise open a connection for each busy one and run into
// the server's max_connections (100 by default, for every process on the database). A request
// that finds them all busy waits for one to be returned.
class Connections {
public:
    Connections(std::string url, int limit) : url_(std::move(url)), limit_(std::max(1, limit)) {}

    class Lease {
    public:
        Lease(Connections& pool, std::unique_ptr<pqxx::connection> c) : pool_(pool), c_(std::move(c)) {}
        Lease(Lease&& o) noexcept : pool_(o.pool_), c_(std::move(o.c_)) {}
        Lease(const Lease&) = delete;
        ~Lease() {
            if (c_) pool_.Return(std::move(c_));
        }
        pqxx::connection& operator*() { return *c_; }

    private:
        Connections& pool_;
        std::unique_ptr<pqxx::connection> c_;
    };

    Lease Take() {
        {
            std::unique_lock lock(mutex_);
            const bool got = returned_.wait_for(lock, kWait, [&] { return !free_.empty() || open_ < limit_; });
            if (!got)
                throw StoreError("postgresql: all " + std::to_string(limit_) + " connections stayed busy for " +
                                 std::to_string(kWait.count()) + " s");
            if (!free_.empty()) {
                auto c = std::move(free_.back());
                free_.pop_back();
                return Lease(*this, std::move(c));
            }
            ++open_;
        }
        try {
            return Lease(*this, std::make_unique<pqxx::connection>(url_));
        } catch (const std::exception& e) {
            Return(nullptr);
            throw StoreError(std::string("postgresql: ") + e.what());
        }
    }

private:
    static constexpr std::chrono::seconds kWait{10};

    // A broken connection (or none, when connecting failed) frees its place for a new one.
    void Return(std::unique_ptr<pqxx::connection> c) {
        {
            std::lock_guard lock(mutex_);
            if (c && c->is_open()) free_.push_back(std::move(c));
            else --open_;
        }
        returned_.notify_one();
    }
    std::string url_;
    const int limit_;
    int open_ = 0;  // made and not broken: in free_ or leased
    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<pqxx::connection>> free_;
};

// Runs f with a fresh transaction, turning libpqxx's failures into StoreError.
template <typename F>
auto InWork(Connections& pool, F&& f) {
    auto lease = pool.Take();
    try {
        pqxx::work w(*lease);
        if constexpr (std::is_void_v<decltype(f(w))>) {
            f(w);
            w.commit();
        } else {
            auto result = f(w);
            w.commit();
            return result;
        }
    } catch (const pqxx::unique_violation&) {
        throw;
    } catch (const StoreError&) {
        throw;
    } catch (const std::exception& e) {
        throw StoreError(std::string("postgresql: ") + e.what());
    }
}

class PostgresStore final : public Store {
public:
    PostgresStore(const std::string& url, int connections) : pool_(url, connections) { Migrate(); }

    bool Healthy() override {
        try {
            return InWork(pool_, [](pqxx::work& w) { return w.exec(sql::kHealth).size() == 1; });
        } catch (const std::exception&) {
            return false;
        }
    }

    std::optional<std::int64_t> CreatePlayer(const std::string& name, const std::string& lookup,
                                             const std::string& hash) override {
        try {
            return InWork(pool_, [&](pqxx::work& w) {
                return std::optional<std::int64_t>(
                    w.exec_params(Q(sql::kInsertPlayer), name, NameKey(name), lookup, hash, Now())[0][0].as<long long>());
            });
        } catch (const pqxx::unique_violation&) {
            return std::nullopt;
        }
    }

    std::optional<Player> PlayerByLookup(const std::string& lookup) override {
        return InWork(pool_, [&](pqxx::work& w) -> std::optional<Player> {
            const pqxx::result r = w.exec_params(Q(sql::kPlayerByLookup), lookup);
            if (r.empty()) return std::nullopt;
            return Player{r[0][0].as<long long>(), r[0][1].as<std::string>(), r[0][2].as<std::string>()};
        });
    }

    void SetToken(std::int64_t player, const std::string& lookup, const std::string& hash) override {
        InWork(pool_, [&](pqxx::work& w) { w.exec_params(Q(sql::kSetToken), lookup, hash, static_cast<long long>(player)); });
    }

    bool Rename(std::int64_t player, const std::string& name) override {
        try {
            InWork(pool_, [&](pqxx::work& w) {
                w.exec_params(Q(sql::kRename), name, NameKey(name), static_cast<long long>(player));
            });
            return true;
        } catch (const pqxx::unique_violation&) {
            return false;
        }
    }

    std::int64_t AddRun(const NewRun& r) override {
        return InWork(pool_, [&](pqxx::work& w) {
            return static_cast<std::int64_t>(w.exec_params(Q(sql::kInsertRun), static_cast<long long>(r.playerId), r.level,
                                                           r.difficulty, static_cast<long long>(r.timeMs), r.document, Now())
                                                 [0][0].as<long long>());
        });
    }

    std::optional<RunInfo> Run(std::int64_t id) override {
        return InWork(pool_, [&](pqxx::work& w) -> std::optional<RunInfo> {
            const pqxx::result res = w.exec_params(Q(sql::kRun), static_cast<long long>(id));
            if (res.empty()) return std::nullopt;
            const pqxx::row r = res[0];
            RunInfo info;
            info.id = r[0].as<long long>();
            info.status = r[1].as<std::string>();
            if (!r[2].is_null()) info.reason = r[2].as<std::string>();
            info.level = r[3].as<int>();
            info.difficulty = r[4].as<int>();
            info.timeMs = r[5].as<long long>();
            info.player = r[6].as<std::string>();
            return info;
        });
    }

    std::optional<std::string> Document(std::int64_t id) override {
        return InWork(pool_, [&](pqxx::work& w) -> std::optional<std::string> {
            const pqxx::result r = w.exec_params(Q(sql::kDocument), static_cast<long long>(id));
            if (r.empty()) return std::nullopt;
            return r[0][0].as<std::string>();
        });
    }

    std::vector<BoardEntry> Board(int level, int difficulty, int limit) override {
        return InWork(pool_, [&](pqxx::work& w) {
            const pqxx::result res = w.exec_params(Q(sql::kBoard), level, difficulty, limit);
            std::vector<BoardEntry> out;
            for (const pqxx::row& r : res)
                out.push_back({r[0].as<std::string>(), r[1].as<long long>(), r[2].as<int>(), r[3].as<long long>()});
            return out;
        });
    }

    std::unique_ptr<Job> TakePending() override {
        auto job = std::make_unique<PostgresJob>(pool_.Take());
        try {
            job->work = std::make_unique<pqxx::work>(*job->lease);
            const pqxx::result r = job->work->exec(sql::kTakePending);
            if (r.empty()) return nullptr;
            job->id = r[0][0].as<long long>();
            job->document = r[0][1].as<std::string>();
            return job;
        } catch (const std::exception& e) {
            throw StoreError(std::string("postgresql: ") + e.what());
        }
    }

private:
    struct PostgresJob final : Job {
        explicit PostgresJob(Connections::Lease l) : lease(std::move(l)) {}
        void Finish(bool verified, const std::string& reason) override {
            try {
                std::optional<long long> order;
                if (verified) order = work->exec(sql::kNextVerifiedOrder)[0][0].as<long long>();
                std::optional<std::string> why;
                if (!verified) why = reason;
                work->exec_params(Q(sql::kFinishRun), std::string(verified ? "verified" : "rejected"), why, order,
                                  static_cast<long long>(id));
                if (verified) {
                    work->exec_params(Q(sql::kKeepBest), static_cast<long long>(id));
                    work->exec_params(Q(sql::kKeepBestOfAll), static_cast<long long>(id));
                }
                work->commit();
            } catch (const std::exception& e) {
                throw StoreError(std::string("postgresql: ") + e.what());
            }
        }
        Connections::Lease lease;
        std::unique_ptr<pqxx::work> work;  // declared after the lease: ends (rolls back) first
    };

    void Migrate() {
        InWork(pool_, [](pqxx::work& w) {
            // Two processes starting on one database migrate one after the other.
            w.exec("SELECT pg_advisory_xact_lock(8750)");
            w.exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
            std::set<int> applied;
            for (const pqxx::row& r : w.exec(sql::kApplied)) applied.insert(r[0].as<int>());
            for (const Migration& m : Migrations(Dialect::Postgres)) {
                if (applied.count(m.number)) continue;
                for (const std::string& s : m.statements) w.exec(s);
                w.exec_params(Q(sql::kRecordMigration), m.number);
            }
        });
    }

    Connections pool_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections) {
    return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace scores
