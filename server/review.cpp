// The review's flags and commands (see review.h).
#include "review.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "database.h"
#include "digest.h"
#include "pages.h"
#include "shell/verify.h"

namespace review {

namespace {

// Whether the digits could be read is not passed on; the one caller, list, gives it what the
// query's encode(..., 'hex') wrote.
std::string from_hex(const std::string& hex) {
    std::string bytes;
    digest::from_hex(hex, &bytes);
    return bytes;
}

// Flags are joined by a bare comma, as in "shots,slow clock"; a flag may hold a space, so only the
// comma separates them.
void add_flag(std::string* flags, const char* flag) {
    if (!flags->empty()) *flags += ",";
    *flags += flag;
}

// The operator as the system knows them: the login of the user running
// the command (what peer authentication maps to the database's role).
std::string operator_login() {
    passwd entry{};
    passwd* user = nullptr;
    char buffer[4096];
    // getpwuid_r also returns 0 when the user has no entry, and then sets `user` to null, so both
    // are tested. The login lies in `buffer`, and returning a std::string copies it before the
    // buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &user) == 0 && user != nullptr && user->pw_name != nullptr)
        return user->pw_name;
    // Reached when there is no entry or its strings do not fit the buffer; the trail then names
    // the operator by number, such as "uid 1001".
    return "uid " + std::to_string(geteuid());
}

// The numbers of a run as one line of text ("-" for none).
std::string numbers_line(const db::Result& rows, int row, int first) {
    // These stand in the order of NUMBER_COLUMNS, the i-th label going with column first + i. A
    // column added, dropped or moved there must be changed here and in the loop's count of 6 too.
    const char* const names[] = {"shots/1000 frames", "median reaction ms", "fastest reaction ms",
                                 "pointer px/frame",  "clock ms/frame",     "quick falls"};
    std::string line;
    for (int i = 0; i < 6; ++i) {
        if (!line.empty()) line += ", ";
        line += names[i];
        line += " ";
        // A null is printed without reaching std::stod, which throws on text that is no number.
        if (rows.is_null(row, first + i)) {
            line += "-";
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", std::stod(rows.get(row, first + i)));
            line += text;
        }
    }
    return line;
}

// Both queries put these columns last, so numbers_line needs only the index of the first: 7 in
// list, 15 in show. A column added before them in a query shifts that index.
constexpr const char* NUMBER_COLUMNS =
    "r.shots_per_1000_frames, r.median_reaction_ms, r.fastest_reaction_ms, r.pointer_per_frame, "
    "r.clock_ms_per_frame, r.quick_falls";

int list(db::Connection& connection) {
    // NULLIF turns an empty run name into null, so COALESCE goes on to the player's latest name
    // and then to empty bytes, which shown_name prints as ななしさん. Names travel as hex because they
    // are Shift-JIS bytes, not text in the database's encoding.
    const db::Result rows = connection.exec(
        std::string("SELECT encode(r.id, 'hex'), p.tag, r.score, r.stages, r.flags, r.before_tickets, "
                    "  encode(COALESCE(NULLIF(r.name, ''::bytea), p.latest_name, ''::bytea), 'hex'), ") +
        NUMBER_COLUMNS +
        " FROM runs r JOIN players p ON p.id = r.player "
        "WHERE r.status = 'accepted' AND r.review = 'awaiting' ORDER BY r.score DESC, r.accepted_order LIMIT 200");
    if (rows.rows() == 0) std::printf("no run awaits review\n");
    for (int i = 0; i < rows.rows(); ++i) {
        const std::string flags = rows.get(i, 4);
        // shown_name leaves out control characters, so a name holding a line break or ESC cannot
        // split or restyle the operator's listing. The temporary strings behind each c_str() live
        // until printf returns.
        std::printf("%s player %s score %s stages %s %s%s\n    %s%s\n", rows.get(i, 0).c_str(), rows.get(i, 1).c_str(),
                    rows.get(i, 2).c_str(), rows.get(i, 3).c_str(), pages::shown_name(from_hex(rows.get(i, 6))).c_str(),
                    flags.empty() ? "" : ("  FLAGGED: " + flags).c_str(), numbers_line(rows, i, 7).c_str(),
                    rows.get(i, 5) == "t" ? " (accepted before tickets)" : "");
    }
    return 0;
}

int show(db::Connection& connection, const std::string& id) {
    // The prints below read these columns by position, 0 (status) to 14 (CPU time), and not in
    // order: the address is 12 and the time of sending 13, though the time is printed first.
    const db::Result run =
        connection.exec(std::string("SELECT r.status, r.reason, p.tag, r.score, r.stages, r.frames, r.flags, r.review, "
                                    "  r.review_reason, r.before_tickets, encode(r.ticket, 'hex'), "
                                    "  to_char(to_timestamp(r.played_at) AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), "
                                    "  r.address, to_char(r.submitted_at AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), "
                                    "  round(r.cpu_ms::numeric, 1), ") +
                            NUMBER_COLUMNS + " FROM runs r JOIN players p ON p.id = r.player WHERE r.id = $1",
                        {db::bytes(id)});
    if (run.rows() == 0) {
        std::fprintf(stderr, "varnholt-ranking: no such run\n");
        return 1;
    }
    std::printf("run %s\nplayer %s, score %s, stages %s, frames %s\nstatus %s%s\n", digest::to_hex(id).c_str(),
                run.get(0, 2).c_str(), run.get(0, 3).c_str(), run.get(0, 4).c_str(), run.get(0, 5).c_str(),
                run.get(0, 0).c_str(), run.get(0, 1).empty() ? "" : (": " + run.get(0, 1)).c_str());
    std::printf("ticket %s, played %s UTC, sent %s UTC from %s, verified in %s ms of CPU\n",
                run.get(0, 9) == "t" ? "none (accepted before tickets)" : run.get(0, 10).c_str(),
                run.get(0, 11).c_str(), run.get(0, 13).c_str(), run.get(0, 12).c_str(), run.get(0, 14).c_str());
    std::printf("%s\nflags %s\nreview %s%s\n", numbers_line(run, 0, 15).c_str(),
                run.get(0, 6).empty() ? "none" : run.get(0, 6).c_str(), run.get(0, 7).c_str(),
                run.get(0, 8).empty() ? "" : (": " + run.get(0, 8)).c_str());
    // Steps with the same time are put in order by id. The INSERT in decide gives no time, id or
    // role, so those columns are filled on the database's side.
    const db::Result trail = connection.exec(
        "SELECT to_char(at AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), action, operator, db_role, reason "
        "FROM review_trail WHERE run = $1 ORDER BY at, id",
        {db::bytes(id)});
    for (int i = 0; i < trail.rows(); ++i)
        std::printf("  %s UTC %s by %s (role %s)%s\n", trail.get(i, 0).c_str(), trail.get(i, 1).c_str(),
                    trail.get(i, 2).c_str(), trail.get(i, 3).c_str(),
                    trail.get(i, 4).empty() ? "" : (": " + trail.get(i, 4)).c_str());
    return 0;
}

// Approves or hides run `id`, keeps the step in the trail, and sets the
// player's board row to their best run that is not hidden: all in one
// transaction, so the board never shows a hidden run.
int decide(db::Connection& connection, const std::string& id, const std::string& action, const std::string& reason) {
    db::Transaction transaction(connection);
    // Any action other than "hide" counts as an approval here, and run_review passes on whatever
    // is neither "list" nor "show". A further action must be told apart before this point.
    const bool hide = action == "hide";
    // The current review is not part of the condition, so a hidden run can be approved again and a
    // decision repeated. Approving empties review_reason; the reason given is kept in the trail
    // only. RETURNING yields the player whose board row is rebuilt below.
    const db::Result changed = transaction.exec(
        "UPDATE runs SET review = $2, review_reason = $3 WHERE id = $1 AND status = 'accepted' RETURNING player",
        {db::bytes(id), db::text(hide ? "hidden" : "approved"), db::text(hide ? reason : "")});
    if (changed.rows() == 0) {
        std::fprintf(stderr, "varnholt-ranking: no accepted run %s\n", digest::to_hex(id).c_str());
        return 1;
    }
    const std::string player = changed.get(0, 0);
    transaction.exec("INSERT INTO review_trail (run, action, reason, operator) VALUES ($1, $2, $3, $4)",
                     {db::bytes(id), db::text(action), db::text(reason), db::text(operator_login())});
    // The old row is deleted first because the INSERT may select nothing. With runs of 900 and
    // 700, hiding the 900 puts the 700 on the board; hiding both leaves the player with no row.
    // Runs still awaiting review count, and of equal scores the one accepted earlier wins.
    transaction.exec("DELETE FROM board WHERE player = $1", {db::text(player)});
    transaction.exec(
        "INSERT INTO board (player, run, score, accepted_order) SELECT player, id, score, accepted_order FROM runs "
        "WHERE player = $1 AND status = 'accepted' AND review <> 'hidden' ORDER BY score DESC, accepted_order LIMIT 1",
        {db::text(player)});
    // The pages show each run's review: a new version renders them anew.
    transaction.exec("UPDATE board_summary SET version = version + 1");
    // The success line is printed only after the commit; if that throws, run_review reports the
    // error and returns 1.
    transaction.commit();
    std::printf("run %s %s\n", digest::to_hex(id).c_str(), hide ? "hidden" : "approved");
    return 0;
}

}  // namespace

// Each test stands alone, so a run can gather several flags, or none and an empty string. The
// upper limits for shots, pointer and slow clock are strict: a run exactly at one is not flagged.
std::string flags_of(const runs::Outcome& outcome, int enemies_shot) {
    std::string flags;
    if (outcome.shots_per_1000_frames > MOST_SHOTS_PER_1000_FRAMES) add_flag(&flags, "shots");
    // The median counts only once enough enemies were shot, as a few lucky shots say little about
    // reactions. Quick falls need no such minimum, and reaching their limit exactly is enough.
    // Either way the flag is added once.
    if ((enemies_shot >= FEWEST_ENEMIES_FOR_REACTION && outcome.median_reaction_ms < QUICKEST_MEDIAN_REACTION_MS) ||
        outcome.quick_falls >= MOST_QUICK_FALLS)
        add_flag(&flags, "reaction");
    if (outcome.pointer_per_frame > MOST_POINTER_PER_FRAME) add_flag(&flags, "pointer");
    if (outcome.clock_ms_per_frame > SLOWEST_CLOCK_MS_PER_FRAME) add_flag(&flags, "slow clock");
    // A clock figure of 0 is left unflagged here, though it lies below the fastest limit.
    if (outcome.clock_ms_per_frame > 0 && outcome.clock_ms_per_frame < FASTEST_CLOCK_MS_PER_FRAME)
        add_flag(&flags, "fast clock");
    return flags;
}

int run_review(const RankingConfig& config) {
    std::string id;
    // The id is checked before a connection is opened: 64 hex digits make the 32 bytes the queries
    // compare with r.id. "list" names no run, so it skips the check.
    if (config.review_action != "list" && (!digest::from_hex(config.review_run, &id) || id.size() != 32)) {
        std::fprintf(stderr, "varnholt-ranking: a run is named by its 64 hex digits, not '%s'\n",
                     escaped(config.review_run).c_str());
        return 2;
    }
    try {
        db::Connection connection(config.database);
        if (config.review_action == "list") return list(connection);
        if (config.review_action == "show") return show(connection, id);
        return decide(connection, id, config.review_action, config.review_reason);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnholt-ranking: %s\n", e.what());
        return 1;
    }
}

}  // namespace review
