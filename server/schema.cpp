// The migrations, oldest first. A migration, once released, never changes:
// a new need is a new migration at the end.
#include "schema.h"

#include <stdexcept>
#include <string>

namespace schema {

namespace {

// Any fixed number: the advisory lock that lets one migration run at a time.
constexpr long long MIGRATION_LOCK = 0x5641524eLL;

const char* const MIGRATIONS[] = {
    // 1: players, runs, and the board of each player's best accepted run.
    R"sql(
CREATE TABLE players (
    id          bigserial PRIMARY KEY,
    key_hash    bytea NOT NULL UNIQUE,     -- SHA-256 of the 16 bytes of the player key
    tag         text NOT NULL,             -- first 8 hex digits of key_hash, shown and linked
    latest_name bytea,                     -- Shift-JIS: the name of the latest accepted run that had one
    latest_name_order bigint,
    created_at  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX players_tag ON players (tag);

CREATE SEQUENCE accepted_order;

CREATE TABLE runs (
    id           bytea PRIMARY KEY,        -- SHA-256 of the replay's bytes
    player       bigint NOT NULL REFERENCES players,
    replay       bytea NOT NULL,
    address      text NOT NULL,
    submitted_at timestamptz NOT NULL DEFAULT now(),
    status       text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'accepted', 'refused')),
    reason       text NOT NULL DEFAULT '',
    game_version text NOT NULL,
    score        integer,
    stages       integer,
    frames       integer,
    name         bytea,                    -- Shift-JIS, as entered in the run ('' when none)
    played_at    bigint,                   -- the run's start, seconds since 1970 UTC
    tries        integer NOT NULL DEFAULT 0,
    lease_until  timestamptz,
    worker       text,
    verified_at  timestamptz,
    accepted_order bigint UNIQUE           -- ties on the board go to the lower
);
-- Replays are zlib-compressed already: stored as they are, not compressed again.
ALTER TABLE runs ALTER COLUMN replay SET STORAGE EXTERNAL;
CREATE INDEX runs_pending ON runs (submitted_at) WHERE status = 'pending';
CREATE INDEX runs_player ON runs (player, accepted_order) WHERE status = 'accepted';

CREATE TABLE board (
    player         bigint PRIMARY KEY REFERENCES players,
    run            bytea NOT NULL REFERENCES runs,
    score          integer NOT NULL,
    accepted_order bigint NOT NULL
);
CREATE INDEX board_order ON board (score DESC, accepted_order);
)sql",
};

constexpr int LATEST = static_cast<int>(sizeof MIGRATIONS / sizeof MIGRATIONS[0]);

}  // namespace

int current_version() { return LATEST; }

int version(db::Connection& connection) {
    const db::Result table = connection.exec("SELECT to_regclass('schema_version') IS NOT NULL");
    if (table.get(0, 0) != "t") return 0;
    return static_cast<int>(connection.exec("SELECT version FROM schema_version").get_number(0, 0));
}

int migrate(db::Connection& connection) {
    db::Transaction lock(connection);
    lock.exec("SELECT pg_advisory_xact_lock($1)", {db::number(MIGRATION_LOCK)});
    lock.exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
    lock.exec("INSERT INTO schema_version SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
    const int before = static_cast<int>(lock.exec("SELECT version FROM schema_version").get_number(0, 0));
    if (before > LATEST)
        throw std::runtime_error("the database's schema (version " + std::to_string(before) +
                                 ") is newer than this program's (" + std::to_string(LATEST) + ")");
    // Every migration in this one transaction: a failure leaves the old version whole.
    for (int next = before; next < LATEST; ++next) {
        lock.exec_script(MIGRATIONS[next]);
        lock.exec("UPDATE schema_version SET version = $1", {db::number(next + 1)});
    }
    lock.commit();
    return before;
}

}  // namespace schema
