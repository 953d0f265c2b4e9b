// The ranking's SQL (see runs.h). Ids travel as bytea parameters.
#include "runs.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "digest.h"
#include "world/protocol.h"

namespace runs {

namespace {

// The bytea text form PostgreSQL returns ("\x0a1b...") as raw bytes.
std::string bytea(const db::Result& result, int row, int column) {
    // Raw bytes stay empty unless the text begins with \x; the prefix is cut before decoding, so
    // \x0a1b gives the two bytes 0a and 1b.
    std::string raw;
    const std::string text = result.get(row, column);
    if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') digest::from_hex(text.substr(2), &raw);
    return raw;
}

// A real number as a parameter: its shortest exact text.
db::Param real(double value) {
    char text[32];
    // Seventeen significant digits are enough for a double to read back as the same value. The
    // longest finite text (sign, digits, point, a three-digit exponent) is 24 characters, so it
    // fits the buffer with its ending zero.
    std::snprintf(text, sizeof text, "%.17g", value);
    return db::text(text);
}

// The board's rows of a statement whose columns are the total, the version,
// then for each row its name, score, stages, date, run, tag, accepted
// order, player, review and whether it stood before tickets (all NULL when
// there is no row), places counted from
// `first_place`; in `found` (when given) each row's key.
Board board_of(const db::Result& rows, long long first_place, std::vector<BoardKey>* found) {
    Board shown;
    // Cleared before the early return, so that keys from an earlier call never pass for the keys
    // of an empty answer.
    if (found != nullptr) found->clear();
    if (rows.rows() == 0) return shown;
    // The join repeats the total and version on each row, so the first row is enough, even when it
    // carries no board row.
    shown.total = rows.get_number(0, 0);
    shown.version = rows.get_number(0, 1);
    for (int i = 0; i < rows.rows(); ++i) {
        // The LEFT JOINs in the callers keep one row for the summary when no board row matches.
        // Its score is NULL, and it must not become a row of the board.
        if (rows.is_null(i, 3)) continue;  // no row asked for is there
        BoardRow row;
        // Counted from the rows already kept, not from i, so a skipped row uses up no place. With
        // first_place 51, the third row kept gets 53.
        row.place = first_place + static_cast<long long>(shown.rows.size());
        row.name = bytea(rows, i, 2);
        row.score = static_cast<int>(rows.get_number(i, 3));
        row.stages = static_cast<int>(rows.get_number(i, 4));
        row.played_at = rows.get_number(i, 5);
        row.run = digest::to_hex(bytea(rows, i, 6));
        row.player = rows.get(i, 7);
        row.review = rows.get(i, 10);
        row.before_tickets = rows.get(i, 11) == "t";
        shown.rows.push_back(row);
        // Pushed together with the row, so found[i] is always the key of rows[i]. board_rows hands
        // this pairing on to its caller.
        if (found != nullptr) found->push_back({row.score, rows.get_number(i, 8), rows.get_number(i, 9)});
    }
    return shown;
}

}  // namespace

Submitted submit(db::Connection& connection, const std::string& replay, const Submission& submission) {
    // The id is the digest of the bytes themselves, so sending the same replay twice runs into the
    // same row instead of storing a second one.
    const std::string id = digest::sha256(replay);
    // Four bytes make a tag of eight hex digits. Two keys can share a tag, which is why
    // find_players returns a list, while players are told apart here by the whole key_hash.
    const std::string tag = digest::to_hex(submission.key_hash.substr(0, 4));
    const bool refused = !submission.refused_reason.empty();
    // One statement, so one commit (one fsync): the player, made at their
    // first submission (and kept even when the run turns out to be known
    // already), then the run, dated by its ticket's issue, which wakes the
    // workers when it is new and pending. ON CONFLICT without a target takes
    // both the run's own id and the one run a ticket may carry.
    for (int attempt = 0;; ++attempt) {
        // The known and made parts give at most one player row between them, and the run is
        // inserted from that row. The last SELECT starts from a constant row, so one row comes
        // back even when nothing was inserted: the number of players found, and the status of a
        // new run or NULL. An empty ticket becomes NULL, so runs without one do not conflict with
        // each other over it; their played_at stays NULL until record_verdict fills it.
        const db::Result stored = connection.exec_prepared(
            "submit",
            "WITH known AS (SELECT id FROM players WHERE key_hash = $1::bytea), "
            "made AS ("
            "  INSERT INTO players (key_hash, tag) SELECT $1::bytea, $2::text WHERE NOT EXISTS (SELECT 1 FROM known) "
            "  ON CONFLICT (key_hash) DO NOTHING RETURNING id), "
            "player AS (SELECT id FROM known UNION ALL SELECT id FROM made), "
            "run AS ("
            "  INSERT INTO runs (id, player, replay, address, game_version, status, reason, verified_at, ticket, "
            "    played_at) "
            "  SELECT $3::bytea, player.id, $4::bytea, $5::text, $6::text, $7::text, $8::text, "
            "    CASE WHEN $7::text = 'refused' THEN now() END, NULLIF($9::bytea, ''::bytea), "
            "    (SELECT extract(epoch FROM issued_at)::bigint FROM tickets WHERE id = $9::bytea) "
            "  FROM player ON CONFLICT DO NOTHING RETURNING status) "
            "SELECT (SELECT count(*) FROM player), status, "
            "  CASE WHEN status = 'pending' THEN pg_notify('varnholt_runs', '') END "
            "FROM (SELECT 1) one LEFT JOIN run ON true",
            {db::bytes(submission.key_hash), db::text(tag), db::bytes(id), db::bytes(replay),
             db::text(submission.address), db::text(submission.game_version),
             db::text(refused ? world_protocol::STATUS_REFUSED : world_protocol::STATUS_PENDING),
             db::text(submission.refused_reason), db::bytes(submission.ticket)});
        // The status is NULL when the run was not inserted; the tests below count on reading that
        // as an empty text.
        Submitted submitted{digest::to_hex(id), stored.get(0, 1)};
        // The same bytes again (now or long ago): only the status is read.
        // None stored: the ticket carried another run meanwhile.
        if (stored.get_number(0, 0) == 1 && submitted.status.empty()) {
            // A statement of its own, because the first one's snapshot may be older than a run
            // with the same bytes that was committed while the insert waited on the conflict. This
            // one looks again and sees it.
            const db::Result known = connection.exec("SELECT status FROM runs WHERE id = $1", {db::bytes(id)});
            if (known.rows() > 0) submitted.status = known.get(0, 0);
        }
        // A count of 0 means no player row was there to insert the run from, so nothing was stored
        // and the same statement can simply be run again.
        if (stored.get_number(0, 0) == 1) return submitted;
        // A player's first two submissions at once: one made the player, the
        // other found none in its snapshot and made none; it looks again.
        if (attempt == 2) throw std::runtime_error("the player of a submission could not be stored");
    }
}

bool issue_ticket(db::Connection& connection, const std::string& key_hash, const std::string& address,
                  Ticket* drawn_ticket, int* wait) {
    Ticket& ticket = *drawn_ticket;
    // One draw fills both the id and the seed; the buffer is cut in two below.
    unsigned char drawn[world_protocol::TICKET_ID_BYTES + world_protocol::TICKET_SEED_BYTES];
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked or be interrupted by a signal. The loop goes on
    // from the bytes already there until the buffer is full.
    while (got < sizeof drawn) {
        const ssize_t n = getrandom(drawn + got, sizeof drawn - got, 0);
        if (n < 0 && errno == EINTR) continue;
        // Any other error, or no bytes at all, throws before the database is touched, so no ticket
        // is made from a partly filled buffer.
        if (n <= 0) throw std::runtime_error("no random numbers for a ticket");
        got += static_cast<std::size_t>(n);
    }
    // Assigned with an explicit length, since random bytes may contain zeros that would end a C
    // string early.
    ticket.id.assign(reinterpret_cast<const char*>(drawn), world_protocol::TICKET_ID_BYTES);
    ticket.seed.assign(reinterpret_cast<const char*>(drawn) + world_protocol::TICKET_ID_BYTES,
                       world_protocol::TICKET_SEED_BYTES);
    const std::string tag = digest::to_hex(key_hash.substr(0, 4));
    // Setting the tag to itself changes nothing, but makes RETURNING give the id of a player
    // another connection has just made. DO NOTHING would return no row there, which is why submit
    // needs its loop and this does not. A ticket whose run was refused counts as open again, for
    // only pending and accepted runs use one up. The wait is rounded up and is at least 1: with
    // 12.3 seconds left to the oldest ticket, it is 13.
    const db::Result issued_now = connection.exec_prepared(
        "issue_ticket",
        "WITH known AS (SELECT id FROM players WHERE key_hash = $1::bytea), "
        "made AS ("
        "  INSERT INTO players (key_hash, tag) SELECT $1::bytea, $2::text WHERE NOT EXISTS (SELECT 1 FROM known) "
        "  ON CONFLICT (key_hash) DO UPDATE SET tag = players.tag RETURNING id), "
        "player AS (SELECT id FROM known UNION ALL SELECT id FROM made), "
        // The player's tickets still valid that carry no run.
        "open AS (SELECT count(*) AS n, min(t.issued_at) AS oldest FROM tickets t, player "
        "  WHERE t.player = player.id AND t.issued_at > now() - make_interval(secs => $7) "
        "  AND NOT EXISTS (SELECT 1 FROM runs r WHERE r.ticket = t.id AND r.status IN ('pending', 'accepted'))), "
        "made_ticket AS (INSERT INTO tickets (id, player, seed, address) "
        "  SELECT $3::bytea, player.id, $4::bytea, $5::text FROM player, open WHERE open.n < $6 RETURNING issued_at) "
        "SELECT (SELECT extract(epoch FROM issued_at)::bigint FROM made_ticket), "
        "  (SELECT GREATEST(1, ceil(extract(epoch FROM oldest + make_interval(secs => $7) - now())))::bigint "
        "   FROM open)",
        {db::bytes(key_hash), db::text(tag), db::bytes(ticket.id), db::bytes(ticket.seed), db::text(address),
         db::number(world_protocol::MOST_OPEN_TICKETS),
         db::number(world_protocol::TICKET_VALID_SECONDS + world_protocol::TICKET_SEND_GRACE_SECONDS)});
    // No issue time means that the INSERT found the limit reached and made no ticket.
    if (issued_now.is_null(0, 0)) {
        *wait = static_cast<int>(issued_now.get_number(0, 1));
        // The id and seed drawn above are still in drawn_ticket, but they were never stored; the
        // caller may use them only when this returns true.
        return false;
    }
    ticket.issued_at = issued_now.get_number(0, 0);
    return true;
}

TicketLook look_up_ticket(db::Connection& connection, const std::string& ticket) {
    TicketLook look;
    // The join takes only a pending or accepted run, so a ticket whose run was refused reads as
    // carrying none and can be used for another. The age is worked out in the database, so this
    // machine's clock plays no part in it.
    const db::Result found = connection.exec_prepared(
        "look_up_ticket",
        "SELECT p.key_hash, t.seed, extract(epoch FROM t.issued_at)::bigint, "
        "  extract(epoch FROM now() - t.issued_at)::bigint, r.id, r.status, r.review = 'hidden' "
        "FROM tickets t JOIN players p ON p.id = t.player "
        "LEFT JOIN runs r ON r.ticket = t.id AND r.status IN ('pending', 'accepted') WHERE t.id = $1::bytea",
        {db::bytes(ticket)});
    if (found.rows() == 0) return look;
    look.found = true;
    look.key_hash = bytea(found, 0, 0);
    look.seed = bytea(found, 0, 1);
    look.issued_at = found.get_number(0, 2);
    look.age = found.get_number(0, 3);
    // A NULL run id means that the ticket carries no run; the run's fields then keep their empty
    // defaults.
    if (!found.is_null(0, 4)) {
        look.run = bytea(found, 0, 4);
        look.run_status = found.get(0, 5);
        // The comparison is made in SQL and comes back as PostgreSQL's text for a boolean, "t" or
        // "f".
        look.run_hidden = found.get(0, 6) == "t";
    }
    return look;
}

bool claim(db::Connection& connection, const std::string& worker, int lease_seconds, Claim* claim) {
    // SKIP LOCKED: workers claiming at once each take a different run.
    const db::Result taken = connection.exec(
        "WITH next AS ("
        "  SELECT id FROM runs WHERE status = 'pending' AND tries < $3"
        "    AND (lease_until IS NULL OR lease_until < now())"
        "  ORDER BY submitted_at LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "UPDATE runs SET tries = runs.tries + 1, worker = $1, lease_until = now() + make_interval(secs => $2) "
        "FROM next WHERE runs.id = next.id RETURNING runs.id, runs.tries, runs.replay",
        {db::text(worker), db::number(lease_seconds), db::number(MAX_TRIES)});
    if (taken.rows() == 0) return false;
    claim->id = bytea(taken, 0, 0);
    // RETURNING gives the count after the update, so a first claim reads 1. record_verdict
    // compares this number, so it must be kept unchanged.
    claim->tries = static_cast<int>(taken.get_number(0, 1));
    claim->replay = bytea(taken, 0, 2);
    return true;
}

int refuse_exhausted(db::Connection& connection) {
    // The counterpart of the condition in claim: the tries are used up and no lease is running.
    // Without the lease test, a run would be refused while its last try was still being verified.
    const db::Result refused = connection.exec(
        "UPDATE runs SET status = 'refused', verified_at = now(), lease_until = NULL, "
        "  reason = 'the replay ended the verifying worker ' || tries || ' times (crashed or out of time)' "
        "WHERE status = 'pending' AND tries >= $1 AND (lease_until IS NULL OR lease_until < now()) RETURNING 1",
        {db::number(MAX_TRIES)});
    // The statement returns one row for each run it refused, so the number of rows is the answer.
    return refused.rows();
}

bool record_verdict(db::Connection& connection, const Claim& claim, const std::string& worker, const Outcome& outcome) {
    // The verdict, the board row and the player's name become visible together at the commit; a
    // reader never sees an accepted run whose board row is still to come.
    db::Transaction transaction(connection);
    // Worker and tries together name one claim. If a worker's lease runs out at try 1 and the same
    // worker takes the run again as try 2, a late verdict from try 1 matches no row. The number
    // from the accepted_order sequence is drawn only for accepted runs, and settles ties on the
    // board.
    const db::Result stored = transaction.exec(
        // A ticketed run keeps the date of its ticket's issue; one from
        // before tickets, its header's.
        "UPDATE runs SET status = $4, "
        "  reason = CASE WHEN before_tickets AND $4 = 'accepted' THEN 'accepted before tickets' ELSE $5 END, "
        "  score = $6, stages = $7, frames = $8, name = $9, "
        "  played_at = CASE WHEN ticket IS NULL THEN $10 ELSE played_at END, verified_at = now(), "
        "  lease_until = NULL, accepted_order = CASE WHEN $4 = 'accepted' THEN nextval('accepted_order') END, "
        "  cpu_ms = $11::double precision, shots_per_1000_frames = $12::double precision, "
        "  median_reaction_ms = $13::double precision, fastest_reaction_ms = $14::double precision, "
        "  pointer_per_frame = $15::double precision, clock_ms_per_frame = $16::double precision, flags = $17, "
        "  quick_falls = $18 "
        "WHERE id = $1 AND status = 'pending' AND worker = $2 AND tries = $3 "
        "RETURNING player, accepted_order",
        {db::bytes(claim.id), db::text(worker), db::number(claim.tries),
         db::text(outcome.accepted ? world_protocol::STATUS_ACCEPTED : world_protocol::STATUS_REFUSED),
         db::text(outcome.reason), db::number(outcome.score), db::number(outcome.stages), db::number(outcome.frames),
         db::bytes(outcome.name), db::number(outcome.played_at), real(outcome.cpu_ms),
         real(outcome.shots_per_1000_frames), real(outcome.median_reaction_ms), real(outcome.fastest_reaction_ms),
         real(outcome.pointer_per_frame), real(outcome.clock_ms_per_frame), db::text(outcome.flags),
         db::number(outcome.quick_falls)});
    // Leaving without a commit loses nothing, since the update matched no row.
    if (stored.rows() == 0) return false;
    if (outcome.accepted) {
        const long long player = stored.get_number(0, 0);
        const long long order = stored.get_number(0, 1);
        // The player's row on the board moves only for a higher score: a tie
        // stays with the run accepted first.
        transaction.exec(
            "INSERT INTO board (player, run, score, accepted_order) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (player) DO UPDATE SET run = EXCLUDED.run, score = EXCLUDED.score, "
            "  accepted_order = EXCLUDED.accepted_order WHERE EXCLUDED.score > board.score",
            {db::number(player), db::bytes(claim.id), db::number(outcome.score), db::number(order)});
        // A run without a name leaves the player's latest name alone; the reading statements fall
        // back on that name for such a run.
        if (!outcome.name.empty()) {
            // Workers may commit in another order than their numbers were drawn. If run 42 has set
            // the name, run 41 committing after it changes nothing, so the name comes from the
            // latest accepted run that had one.
            transaction.exec(
                "UPDATE players SET latest_name = $2, latest_name_order = $3 "
                "WHERE id = $1 AND (latest_name_order IS NULL OR latest_name_order < $3)",
                {db::number(player), db::bytes(outcome.name), db::number(order)});
        }
    }
    transaction.commit();
    return true;
}

void release(db::Connection& connection, const std::string& worker) {
    // The lease is ended, not the try taken back: the run can be claimed again at once, but a
    // worker that keeps dying on it still uses up its tries. Runs with a verdict are no longer
    // pending and are not touched.
    connection.exec("UPDATE runs SET lease_until = now() WHERE status = 'pending' AND worker = $1", {db::text(worker)});
}

bool find_run(db::Connection& connection, const std::string& id, RunView* run) {
    std::string raw;
    // An id is a SHA-256, 32 bytes or 64 hex digits. Anything else is answered as not found,
    // without a query.
    if (!digest::from_hex(id, &raw) || raw.size() != 32) return false;
    const db::Result found = connection.exec(
        "SELECT r.status, r.reason, r.score, r.stages, r.frames, COALESCE(NULLIF(r.name, ''::bytea), p.latest_name), "
        "  p.tag, r.played_at, r.player, r.accepted_order, r.review, r.review_reason "
        "FROM runs r JOIN players p ON p.id = r.player WHERE r.id = $1",
        {db::bytes(raw)});
    if (found.rows() == 0) return false;
    run->id = id;
    run->status = found.get(0, 0);
    run->reason = found.get(0, 1);
    run->score = static_cast<int>(found.get_number(0, 2));
    run->stages = static_cast<int>(found.get_number(0, 3));
    run->frames = static_cast<int>(found.get_number(0, 4));
    run->name = bytea(found, 0, 5);
    run->player = found.get(0, 6);
    run->played_at = found.get_number(0, 7);
    run->review = found.get(0, 10);
    run->review_reason = found.get(0, 11);
    // Other runs keep rank and of at 0.
    if (run->status == world_protocol::STATUS_ACCEPTED && run->review != "hidden") {
        // The place this score holds among the other players' best runs.
        const db::Result rank = connection.exec(
            "SELECT 1 + (SELECT count(*) FROM board WHERE player <> $1 AND "
            "  (score > $2 OR (score = $2 AND accepted_order < $3))), (SELECT total FROM board_summary)",
            {db::text(found.get(0, 8)), db::number(run->score), db::text(found.get(0, 9))});
        run->rank = rank.get_number(0, 0);
        run->of = rank.get_number(0, 1);
    }
    return true;
}

bool find_replay(db::Connection& connection, const std::string& id, std::string* replay) {
    std::string raw;
    if (!digest::from_hex(id, &raw) || raw.size() != 32) return false;
    // The only query here that passes the third argument, and its column is read without bytea(),
    // where claim decodes the replay. Change one only together with the other.
    const db::Result found = connection.exec("SELECT replay FROM runs WHERE id = $1", {db::bytes(raw)}, true);
    if (found.rows() == 0) return false;
    *replay = found.get(0, 0);
    return true;
}

Board board(db::Connection& connection, int limit, long long offset) {
    // One statement, one snapshot: the total and version agree with the
    // rows. The offset is walked on the board's index alone; only the rows
    // shown are joined to their runs and players.
    const db::Result rows = connection.exec(
        "SELECT s.total, s.version, COALESCE(NULLIF(r.name, ''::bytea), p.latest_name), b.score, r.stages, "
        "  r.played_at, r.id, p.tag, b.accepted_order, b.player, r.review, r.before_tickets "
        "FROM board_summary s LEFT JOIN LATERAL ("
        "  SELECT player, run, score, accepted_order FROM board "
        "  ORDER BY score DESC, accepted_order LIMIT $1 OFFSET $2) b ON true "
        "LEFT JOIN runs r ON r.id = b.run LEFT JOIN players p ON p.id = b.player "
        "ORDER BY b.score DESC, b.accepted_order",
        {db::number(limit), db::number(offset)});
    // Places count from 1, so an offset of 50 starts at place 51.
    return board_of(rows, offset + 1, nullptr);
}

long long board_version(db::Connection& connection) {
    return connection.exec_prepared("board_version", "SELECT version FROM board_summary", {}).get_number(0, 0);
}

long long board_order(db::Connection& connection, std::vector<BoardKey>* keys) {
    // One snapshot for all: the version is the one of these keys. Read in
    // parts through a cursor, so that a board of a million players never
    // stands whole in a result beside the keys made of it.
    db::Transaction snapshot(connection);
    // This must come before the first query of the transaction, or PostgreSQL refuses it. Under
    // the default level the summary and the cursor would each see their own snapshot, and the
    // version could belong to other keys.
    snapshot.exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    const db::Result summary = snapshot.exec("SELECT version, total FROM board_summary");
    keys->clear();
    // The total is from the same snapshot as the keys, so the vector gets its full size once and
    // is not copied while it grows.
    keys->reserve(static_cast<std::size_t>(summary.get_number(0, 1)));
    // The order must stay the one above() defines, since the keys are handed over as sorted and
    // nothing here sorts them again.
    snapshot.exec(
        "DECLARE board_order NO SCROLL CURSOR FOR "
        "SELECT score, accepted_order, player FROM board ORDER BY score DESC, accepted_order");
    for (;;) {
        const db::Result part = snapshot.exec("FETCH 4096 FROM board_order");
        for (int i = 0; i < part.rows(); ++i)
            keys->push_back({static_cast<int>(part.get_number(i, 0)), part.get_number(i, 1), part.get_number(i, 2)});
        // A short part is the last one. A board of exactly 8192 rows takes a third FETCH, which
        // comes back empty and ends the loop.
        if (part.rows() < 4096) break;
    }
    snapshot.commit();
    // The summary was read into this process before the commit, so it can still be used after it.
    return summary.get_number(0, 0);
}

bool board_changes(db::Connection& connection, long long since, int most, std::vector<BoardChange>* changes,
                   long long* version) {
    // One row more than `most` is asked for, which tells exactly `most` changes from too many
    // without counting the rest. The sort puts came = false first, so where a player's key leaves
    // and a new one comes within one version, the old is taken out before the new goes in.
    const db::Result changed = connection.exec_prepared(
        "board_changes",
        "SELECT s.version, c.version, c.player IS NULL, c.came, c.score, c.accepted_order, c.player "
        "FROM board_summary s LEFT JOIN LATERAL (SELECT * FROM board_changes WHERE version > $1 "
        "  AND version <= s.version ORDER BY version, came, player LIMIT $2) c ON true "
        "ORDER BY c.version, c.came, c.player",
        {db::number(since), db::number(most + 1)});
    // Emptied before the checks, so a false return leaves no changes behind that could be applied
    // by mistake.
    changes->clear();
    *version = changed.get_number(0, 0);
    // Versions after the ones kept, or a database made anew (it counts from 1 again).
    if (*version - since >= CHANGES_KEPT || *version < since) return false;
    // With `most` at 500 the limit is 501: 500 rows are handed on, 501 make it false.
    if (changed.rows() > most) return false;
    for (int i = 0; i < changed.rows(); ++i) {
        // When `since` is already the current version, the join gives a single row with the
        // version alone; the list stays empty and the answer is true.
        if (changed.is_null(i, 1)) continue;  // nothing changed
        BoardChange change;
        change.version = changed.get_number(i, 1);
        // A logged change without a player stands for the whole board being emptied. Its key names
        // nobody, so a caller must look at reset before came or key.
        change.reset = changed.get(i, 2) == "t";
        change.came = changed.get(i, 3) == "t";
        change.key = {static_cast<int>(changed.get_number(i, 4)), changed.get_number(i, 5), changed.get_number(i, 6)};
        changes->push_back(change);
    }
    return true;
}

Board board_rows(db::Connection& connection, const std::vector<BoardKey>& keys, long long first_place,
                 std::vector<BoardKey>* found) {
    // The ids go as one array text such as {12,7,30}, so the same prepared statement serves any
    // number of keys. They are numbers and need no quoting; without keys the text is {} and only
    // the total and version come back.
    std::string players = "{";
    // The size is above 1 once an id follows the opening brace, so the comma goes between ids and
    // not before the first.
    for (const BoardKey& key : keys) players += (players.size() > 1 ? "," : "") + std::to_string(key.player);
    players += "}";
    // Each row by its player's key (the board's primary key): no walk.
    const db::Result rows = connection.exec_prepared(
        "board_rows",
        "SELECT s.total, s.version, COALESCE(NULLIF(r.name, ''::bytea), p.latest_name), b.score, r.stages, "
        "  r.played_at, r.id, p.tag, b.accepted_order, b.player, r.review, r.before_tickets "
        "FROM board_summary s LEFT JOIN LATERAL ("
        "  SELECT k.at, board.* FROM unnest($1::bigint[]) WITH ORDINALITY k(player, at) "
        "  JOIN board ON board.player = k.player) b ON true "
        "LEFT JOIN runs r ON r.id = b.run LEFT JOIN players p ON p.id = b.player "
        "ORDER BY b.at",
        {db::text(players)});
    return board_of(rows, first_place, found);
}

std::vector<PlayerView> find_players(db::Connection& connection, const std::string& tag, int limit,
                                     long long* version) {
    std::vector<PlayerView> players;
    // The players and their board rows in one snapshot with the version.
    const db::Result found = connection.exec(
        "SELECT s.version, p.id, p.latest_name, b.score, b.accepted_order, b.run FROM board_summary s "
        "LEFT JOIN players p ON p.tag = $1 LEFT JOIN board b ON b.player = p.id ORDER BY p.id",
        {db::text(tag)});
    *version = found.rows() > 0 ? found.get_number(0, 0) : 0;
    for (int i = 0; i < found.rows(); ++i) {
        if (found.is_null(i, 1)) continue;  // no such player
        PlayerView player;
        player.tag = tag;
        player.name = bytea(found, i, 2);
        // No score means no board row: on_board stays false and the key stays at its zeros.
        if (!found.is_null(i, 3)) {
            player.on_board = true;
            player.key = {static_cast<int>(found.get_number(i, 3)), found.get_number(i, 4), found.get_number(i, 1)};
            player.board_run = digest::to_hex(bytea(found, i, 5));
        }
        // A separate statement for each player, outside the snapshot of the version: a run
        // accepted in between may be listed here although the key above does not know it yet. The
        // limit counts shown and hidden runs together, so with 10 asked for and 3 hidden among
        // them, at most 7 are shown.
        const db::Result runs = connection.exec(
            "SELECT COALESCE(NULLIF(name, ''::bytea), $3), score, stages, played_at, id, review, review_reason, "
            "  before_tickets FROM runs "
            "WHERE player = $1 AND status = 'accepted' ORDER BY score DESC, accepted_order LIMIT $2",
            {db::text(found.get(i, 1)), db::number(limit), db::bytes(player.name)});
        for (int r = 0; r < runs.rows(); ++r) {
            BoardRow row;
            row.name = bytea(runs, r, 0);
            row.score = static_cast<int>(runs.get_number(r, 1));
            row.stages = static_cast<int>(runs.get_number(r, 2));
            row.played_at = runs.get_number(r, 3);
            row.run = digest::to_hex(bytea(runs, r, 4));
            // The place is left at 0 here, since only place_runs knows it.
            row.player = tag;
            row.review = runs.get(r, 5);
            row.review_reason = runs.get(r, 6);
            row.before_tickets = runs.get(r, 7) == "t";
            (row.review == "hidden" ? player.hidden : player.runs).push_back(row);
        }
        players.push_back(player);
    }
    return players;
}

void place_runs(PlayerView* player, long long place) {
    // A player without a board row gets 0 whatever place is passed in.
    player->place = player->on_board ? place : 0;
    // The run is found by its hex id, which find_players writes the same way on both sides. With
    // place 12, the run equal to board_run gets 12 and the others 0; the hidden list is not
    // touched and keeps its zeros.
    for (BoardRow& row : player->runs) row.place = player->on_board && row.run == player->board_run ? place : 0;
}

}  // namespace runs
