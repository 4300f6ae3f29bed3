#include "server/Schema.h"

namespace scores {

std::vector<Migration> Migrations(Dialect d) {
    const std::string id = d == Dialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                                : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    return {
        {1,
         {"CREATE TABLE players (id " + id +
              ", name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE, token_lookup TEXT NOT NULL UNIQUE,"
              " token_hash TEXT NOT NULL, created_at BIGINT NOT NULL)",
          "CREATE TABLE runs (id " + id +
              ", player_id BIGINT NOT NULL REFERENCES players(id), level INTEGER NOT NULL,"
              " difficulty INTEGER NOT NULL, time_ms BIGINT NOT NULL, document TEXT NOT NULL,"
              " status TEXT NOT NULL, reason TEXT, verified_order BIGINT, submitted_at BIGINT NOT NULL)",
          // The queue, and the boards: a level's verified runs in board order.
          "CREATE INDEX runs_pending ON runs (status, id)",
          "CREATE INDEX runs_board ON runs (level, status, time_ms, verified_order)",
          "CREATE TABLE counters (name TEXT PRIMARY KEY, value BIGINT NOT NULL)",
          "INSERT INTO counters (name, value) VALUES ('verified', 0)"}},
        // The boards kept as they are read: each player's best verified run per level and
        // difficulty, and per level over all three (difficulty 0), so a board is the first rows
        // of one index however many runs the level has.
        {2,
         {"CREATE TABLE bests (level INTEGER NOT NULL, difficulty INTEGER NOT NULL,"
          " player_id BIGINT NOT NULL REFERENCES players(id), run_id BIGINT NOT NULL REFERENCES runs(id),"
          " run_difficulty INTEGER NOT NULL, time_ms BIGINT NOT NULL, verified_order BIGINT NOT NULL,"
          " PRIMARY KEY (level, difficulty, player_id))",
          "CREATE INDEX bests_board ON bests (level, difficulty, time_ms, verified_order)",
          "INSERT INTO bests (level, difficulty, player_id, run_id, run_difficulty, time_ms, verified_order)"
          " SELECT level, difficulty, player_id, id, difficulty, time_ms, verified_order FROM ("
          "  SELECT *, ROW_NUMBER() OVER (PARTITION BY level, difficulty, player_id ORDER BY time_ms, verified_order) AS n"
          "  FROM runs WHERE status = 'verified') b WHERE n = 1",
          "INSERT INTO bests (level, difficulty, player_id, run_id, run_difficulty, time_ms, verified_order)"
          " SELECT level, 0, player_id, id, difficulty, time_ms, verified_order FROM ("
          "  SELECT *, ROW_NUMBER() OVER (PARTITION BY level, player_id ORDER BY time_ms, verified_order) AS n"
          "  FROM runs WHERE status = 'verified') b WHERE n = 1",
          // The old board index served a scan of every verified run of a level.
          "DROP INDEX runs_board"}},
    };
}

std::string ForDialect(const std::string& text, Dialect d) {
    if (d == Dialect::Sqlite) return text;
    std::string out;
    int n = 0;
    for (char c : text) {
        if (c == '?') out += "$" + std::to_string(++n);
        else out += c;
    }
    return out;
}

}  // namespace scores
