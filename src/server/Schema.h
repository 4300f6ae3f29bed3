#pragma once
// The one schema both stores share: numbered migrations, and every statement the stores run,
// written with '?' for each parameter (PostgreSQL's stores number them). No statement is ever
// built from input.
#include <string>
#include <vector>

namespace scores {

enum class Dialect { Sqlite, Postgres };

struct Migration {
    int number;
    std::vector<std::string> statements;
};

// In order; each applied once and recorded in schema_migrations.
std::vector<Migration> Migrations(Dialect d);

// '?' → '$1', '$2', ... for PostgreSQL (the statements hold no '?' inside quotes).
std::string ForDialect(const std::string& sql, Dialect d);

namespace sql {
inline const char* kHealth = "SELECT 1";
inline const char* kApplied = "SELECT version FROM schema_migrations";
inline const char* kRecordMigration = "INSERT INTO schema_migrations(version) VALUES (?)";
inline const char* kInsertPlayer =
    "INSERT INTO players(name, name_key, token_lookup, token_hash, created_at) VALUES (?, ?, ?, ?, ?) RETURNING id";
inline const char* kPlayerByLookup = "SELECT id, name, token_hash FROM players WHERE token_lookup = ?";
inline const char* kSetToken = "UPDATE players SET token_lookup = ?, token_hash = ? WHERE id = ?";
inline const char* kRename = "UPDATE players SET name = ?, name_key = ? WHERE id = ?";
inline const char* kInsertRun =
    "INSERT INTO runs(player_id, level, difficulty, time_ms, document, status, submitted_at) "
    "VALUES (?, ?, ?, ?, ?, 'pending', ?) RETURNING id";
inline const char* kRun =
    "SELECT r.id, r.status, r.reason, r.level, r.difficulty, r.time_ms, p.name FROM runs r "
    "JOIN players p ON p.id = r.player_id WHERE r.id = ?";
inline const char* kDocument = "SELECT document FROM runs WHERE id = ?";
// A board: difficulty 0 for the three together. The best verified run of each player, the
// fastest, the first verified among equals; bests_board serves it in order.
inline const char* kBoard =
    "SELECT p.name, b.time_ms, b.run_difficulty, b.run_id FROM bests b JOIN players p ON p.id = b.player_id "
    "WHERE b.level = ? AND b.difficulty = ? ORDER BY b.time_ms, b.verified_order LIMIT ?";
// A run just verified becomes its player's best when it is faster; an equal time keeps the
// one verified first. Once for its difficulty, once for the level's board over all three.
#define SCORES_KEEP_BEST(DIFFICULTY)                                                                     \
    "INSERT INTO bests (level, difficulty, player_id, run_id, run_difficulty, time_ms, verified_order) " \
    "SELECT level, " DIFFICULTY ", player_id, id, difficulty, time_ms, verified_order FROM runs "        \
    "WHERE id = ? AND status = 'verified' "                                                              \
    "ON CONFLICT (level, difficulty, player_id) DO UPDATE SET run_id = excluded.run_id, "                \
    "run_difficulty = excluded.run_difficulty, time_ms = excluded.time_ms, "                             \
    "verified_order = excluded.verified_order WHERE excluded.time_ms < bests.time_ms"
inline const char* kKeepBest = SCORES_KEEP_BEST("difficulty");
inline const char* kKeepBestOfAll = SCORES_KEEP_BEST("0");
#undef SCORES_KEEP_BEST
inline const char* kPending = "SELECT id, document FROM runs WHERE status = 'pending' ORDER BY id LIMIT ?";
inline const char* kTakePending =
    "SELECT id, document FROM runs WHERE status = 'pending' ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED";
inline const char* kNextVerifiedOrder = "UPDATE counters SET value = value + 1 WHERE name = 'verified' RETURNING value";
inline const char* kFinishRun =
    "UPDATE runs SET status = ?, reason = ?, verified_order = ? WHERE id = ? AND status = 'pending'";
}  // namespace sql

}  // namespace scores
