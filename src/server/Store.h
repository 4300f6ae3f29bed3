#pragma once
// Where players and runs are kept: one small interface, SQLite or PostgreSQL behind it, both
// with the schema of Schema.cpp. Every method may throw StoreError when storage fails.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scores {

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Player {
    std::int64_t id = 0;
    std::string name;
    std::string tokenHash;
};

struct RunInfo {
    std::int64_t id = 0;
    std::string status;  // pending, verified, rejected
    std::optional<std::string> reason;
    int level = 0;
    int difficulty = 0;
    std::int64_t timeMs = 0;
    std::string player;
};

struct BoardEntry {
    std::string player;
    std::int64_t timeMs = 0;
    int difficulty = 0;
    std::int64_t runId = 0;
};

struct NewRun {
    std::int64_t playerId = 0;
    int level = 0;
    int difficulty = 0;
    std::int64_t timeMs = 0;
    std::string document;
};

// A pending run taken for verification. Until Finish, no other worker (of any process
// sharing the store) gets it; dropped unfinished, it is pending again.
class Job {
public:
    virtual ~Job() = default;
    std::int64_t id = 0;
    std::string document;
    virtual void Finish(bool verified, const std::string& reason) = 0;
};

class Store {
public:
    virtual ~Store() = default;
    virtual bool Healthy() = 0;
    // nullopt when the name (without regard to case) is taken.
    virtual std::optional<std::int64_t> CreatePlayer(const std::string& name, const std::string& lookup,
                                                     const std::string& hash) = 0;
    virtual std::optional<Player> PlayerByLookup(const std::string& lookup) = 0;
    virtual void SetToken(std::int64_t player, const std::string& lookup, const std::string& hash) = 0;
    // false when the name is another player's.
    virtual bool Rename(std::int64_t player, const std::string& name) = 0;
    virtual std::int64_t AddRun(const NewRun& run) = 0;
    virtual std::optional<RunInfo> Run(std::int64_t id) = 0;
    virtual std::optional<std::string> Document(std::int64_t id) = 0;
    // difficulty 0: all three. Best verified run per player, ties in verification order.
    virtual std::vector<BoardEntry> Board(int level, int difficulty, int limit) = 0;
    virtual std::unique_ptr<Job> TakePending() = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."). Creates or migrates the schema.
// PostgreSQL keeps at most CONNECTIONS open. Throws StoreError with the reason.
std::unique_ptr<Store> OpenStore(const std::string& url, int connections = 16);

// The name rules: 3 to 16 letters, digits, spaces, '-' or '_', not starting or ending with a
// space. Returns the reason when the name breaks them.
std::optional<std::string> NameProblem(const std::string& name);
// The name as uniqueness sees it.
std::string NameKey(const std::string& name);

}  // namespace scores
