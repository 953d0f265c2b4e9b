// The migrations, oldest first. A migration, once released, never changes:
// a new need is a new migration at the end.
#include "schema.h"

#include <algorithm>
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
    // 2: the board's size, and a number that changes whenever what the board
    // shows changes, both kept by triggers in the same transaction as the
    // change: the HTTP front keeps the board's first rows in memory and only
    // reads this one row to know whether they still hold.
    R"sql(
CREATE TABLE board_summary (
    one     boolean PRIMARY KEY DEFAULT true CHECK (one),
    total   bigint NOT NULL,
    version bigint NOT NULL
);
INSERT INTO board_summary (total, version) SELECT count(*), 1 FROM board;

CREATE FUNCTION board_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'TRUNCATE' THEN
        UPDATE board_summary SET total = 0, version = version + 1;
    ELSIF TG_OP = 'INSERT' THEN
        IF EXISTS (SELECT 1 FROM added) THEN
            UPDATE board_summary SET total = total + (SELECT count(*) FROM added), version = version + 1;
        END IF;
    ELSIF TG_OP = 'DELETE' THEN
        IF EXISTS (SELECT 1 FROM removed) THEN
            UPDATE board_summary SET total = total - (SELECT count(*) FROM removed), version = version + 1;
        END IF;
    ELSIF EXISTS (SELECT 1 FROM changed) THEN
        UPDATE board_summary SET version = version + 1;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER board_added AFTER INSERT ON board REFERENCING NEW TABLE AS added
    FOR EACH STATEMENT EXECUTE FUNCTION board_changed();
CREATE TRIGGER board_removed AFTER DELETE ON board REFERENCING OLD TABLE AS removed
    FOR EACH STATEMENT EXECUTE FUNCTION board_changed();
CREATE TRIGGER board_moved AFTER UPDATE ON board REFERENCING NEW TABLE AS changed
    FOR EACH STATEMENT EXECUTE FUNCTION board_changed();
CREATE TRIGGER board_emptied AFTER TRUNCATE ON board
    FOR EACH STATEMENT EXECUTE FUNCTION board_changed();

-- A player's latest name is shown for their board run when it has none.
CREATE FUNCTION board_name_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE board_summary SET version = version + 1;
    RETURN NULL;
END $$;
CREATE TRIGGER board_name AFTER UPDATE OF latest_name ON players
    FOR EACH ROW WHEN (OLD.latest_name IS DISTINCT FROM NEW.latest_name) EXECUTE FUNCTION board_name_changed();
)sql",
    // 3: what each version of the board changed in its order, logged by the
    // same triggers: a front keeps the whole ordered board in memory (deep
    // pages and a player's world place without counting rows) and patches it
    // with these rows instead of reading it again. The last 10,000 versions
    // are kept (runs::CHANGES_KEPT); a front further behind reads it whole.
    R"sql(
CREATE TABLE board_changes (
    version        bigint NOT NULL,
    player         bigint,              -- NULL: the board was emptied
    came           boolean NOT NULL,    -- the key came onto the board, else it left
    score          integer,
    accepted_order bigint
);
CREATE INDEX board_changes_version ON board_changes (version);

CREATE OR REPLACE FUNCTION board_changed() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    now_version bigint;
BEGIN
    IF TG_OP = 'TRUNCATE' THEN
        UPDATE board_summary SET total = 0, version = version + 1 RETURNING version INTO now_version;
        INSERT INTO board_changes (version, came) VALUES (now_version, false);
    ELSIF TG_OP = 'INSERT' THEN
        IF NOT EXISTS (SELECT 1 FROM added) THEN RETURN NULL; END IF;
        UPDATE board_summary SET total = total + (SELECT count(*) FROM added), version = version + 1
            RETURNING version INTO now_version;
        INSERT INTO board_changes SELECT now_version, player, true, score, accepted_order FROM added;
    ELSIF TG_OP = 'DELETE' THEN
        IF NOT EXISTS (SELECT 1 FROM removed) THEN RETURN NULL; END IF;
        UPDATE board_summary SET total = total - (SELECT count(*) FROM removed), version = version + 1
            RETURNING version INTO now_version;
        INSERT INTO board_changes SELECT now_version, player, false, score, accepted_order FROM removed;
    ELSE
        IF NOT EXISTS (SELECT 1 FROM changed) THEN RETURN NULL; END IF;
        UPDATE board_summary SET version = version + 1 RETURNING version INTO now_version;
        INSERT INTO board_changes SELECT now_version, player, false, score, accepted_order FROM moved_from;
        INSERT INTO board_changes SELECT now_version, player, true, score, accepted_order FROM changed;
    END IF;
    -- Once every 100 versions, the changes older than the kept ones go.
    IF now_version % 100 = 0 THEN
        DELETE FROM board_changes WHERE version <= now_version - 10000;
    END IF;
    RETURN NULL;
END $$;
DROP TRIGGER board_moved ON board;
CREATE TRIGGER board_moved AFTER UPDATE ON board REFERENCING OLD TABLE AS moved_from NEW TABLE AS changed
    FOR EACH STATEMENT EXECUTE FUNCTION board_changed();
)sql",
    // 4: run tickets, the verification's cost, and the review of the board.
    // A ticket is a seed drawn for one player; a run is taken onto the board
    // only with a ticket of its own player that carried no other pending or
    // accepted run (the unique index holds that under any race). The runs
    // that stood before are marked as accepted before tickets and stay.
    R"sql(
CREATE TABLE tickets (
    id         bytea PRIMARY KEY,           -- 16 bytes from the system's entropy, named in the replay
    player     bigint NOT NULL REFERENCES players,
    seed       bytea NOT NULL,              -- 16 bytes from the system's entropy: the run's generator
    issued_at  timestamptz NOT NULL DEFAULT now(),
    address    text NOT NULL
);
CREATE INDEX tickets_player ON tickets (player, issued_at);

ALTER TABLE runs ADD COLUMN ticket bytea REFERENCES tickets;
ALTER TABLE runs ADD COLUMN before_tickets boolean NOT NULL DEFAULT false;
UPDATE runs SET before_tickets = true,
    reason = CASE WHEN status = 'accepted' THEN 'accepted before tickets' ELSE reason END;
CREATE UNIQUE INDEX runs_one_per_ticket ON runs (ticket) WHERE status IN ('pending', 'accepted');

-- What its verification cost (the worker's CPU time), for the review.
ALTER TABLE runs ADD COLUMN cpu_ms double precision;

-- How the run was played (the worker's numbers), what looks beyond honest
-- play, and where its review stands.
ALTER TABLE runs ADD COLUMN shots_per_1000_frames double precision;
ALTER TABLE runs ADD COLUMN median_reaction_ms double precision;
ALTER TABLE runs ADD COLUMN fastest_reaction_ms double precision;
ALTER TABLE runs ADD COLUMN quick_falls integer;      -- enemies down within 200 ms of their appearance
ALTER TABLE runs ADD COLUMN pointer_per_frame double precision;
ALTER TABLE runs ADD COLUMN clock_ms_per_frame double precision;
ALTER TABLE runs ADD COLUMN flags text NOT NULL DEFAULT '';
ALTER TABLE runs ADD COLUMN review text NOT NULL DEFAULT 'awaiting'
    CHECK (review IN ('awaiting', 'approved', 'hidden'));
ALTER TABLE runs ADD COLUMN review_reason text NOT NULL DEFAULT '';

-- Every review action, never changed: who (the database's role and the
-- operator's own login), what, why, when.
CREATE TABLE review_trail (
    id         bigserial PRIMARY KEY,
    run        bytea NOT NULL REFERENCES runs,
    action     text NOT NULL CHECK (action IN ('approve', 'hide')),
    reason     text NOT NULL DEFAULT '',
    db_role    text NOT NULL DEFAULT current_user,
    operator   text NOT NULL,
    at         timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX review_trail_run ON review_trail (run, at);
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

namespace {

// The service's role may read and write the rows of every table and take
// numbers from every sequence, and do nothing else: it owns nothing, so it
// can neither make, change nor drop a table. Granted anew at every migrate,
// after the migrations, so that a table a later migration makes is granted
// too. The schema's version it may only read. A role that migrates as
// itself (one role for everything) is left as it is.
void grant_rows(db::Transaction& lock, const std::string& service_role) {
    const db::Result role = lock.exec(
        "SELECT quote_ident($1), $1 = current_user, EXISTS (SELECT 1 FROM pg_roles "
        "WHERE rolname = $1)",
        {db::text(service_role)});
    if (role.get(0, 1) == "t") return;
    if (role.get(0, 2) != "t")
        throw std::runtime_error("the service's role " + service_role +
                                 " does not exist: make it (see varnholt-ranking(8)) or name another with "
                                 "--service-role");
    // An identifier cannot be a parameter: quote_ident made it one word.
    const std::string to = " TO " + role.get(0, 0);
    lock.exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public" + to);
    lock.exec("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public" + to);
    lock.exec("REVOKE INSERT, UPDATE, DELETE ON schema_version FROM " + role.get(0, 0));
    // The review trail is only ever added to.
    lock.exec("REVOKE UPDATE, DELETE ON review_trail FROM " + role.get(0, 0));
}

}  // namespace

int migrate(db::Connection& connection, const std::string& service_role, int up_to) {
    db::Transaction lock(connection);
    lock.exec("SELECT pg_advisory_xact_lock($1)", {db::number(MIGRATION_LOCK)});
    lock.exec("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)");
    lock.exec("INSERT INTO schema_version SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM schema_version)");
    const int before = static_cast<int>(lock.exec("SELECT version FROM schema_version").get_number(0, 0));
    if (before > LATEST)
        throw std::runtime_error("the database's schema (version " + std::to_string(before) +
                                 ") is newer than this program's (" + std::to_string(LATEST) + ")");
    // Every migration in this one transaction: a failure leaves the old version whole.
    for (int next = before; next < std::min(up_to, LATEST); ++next) {
        lock.exec_script(MIGRATIONS[next]);
        lock.exec("UPDATE schema_version SET version = $1", {db::number(next + 1)});
    }
    if (up_to >= LATEST) grant_rows(lock, service_role);
    lock.commit();
    return before;
}

}  // namespace schema
