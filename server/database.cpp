// libpq behind the ranking's database door (see database.h).
#include "database.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <utility>

namespace db {

namespace {

// The SQLSTATE class of errors about the connection itself ("08"), and the
// ones PostgreSQL sends while it shuts down or starts ("57P").
bool is_connection_state(const std::string& state) {
    // Compares prefixes of the five-character code: "57P01" counts as a connection error, while
    // "57014", a cancelled query, does not. An empty state matches neither.
    return state.compare(0, 2, "08") == 0 || state.compare(0, 3, "57P") == 0;
}

// Parameters as libpq takes them. Text parameters must end in a zero byte;
// std::string's data() does.
struct ParamArrays {
    // The pointers go into the strings of `params`, which must outlive this object and stay
    // unchanged until libpq has sent them. SQL NULL is a null pointer; libpq ignores the length
    // for it and for text, and needs it for binary values.
    explicit ParamArrays(const std::vector<Param>& params) {
        for (const Param& param : params) {
            values.push_back(param.null ? nullptr : param.value.data());
            lengths.push_back(static_cast<int>(param.value.size()));
            formats.push_back(param.binary ? 1 : 0);
        }
    }
    int count() const { return static_cast<int>(values.size()); }
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

}  // namespace

Param text(std::string value) { return Param{std::move(value), false, false}; }
Param bytes(std::string value) { return Param{std::move(value), true, false}; }
// Sent as decimal text; the server works out the type from the place where the parameter stands.
Param number(long long value) { return Param{std::to_string(value), false, false}; }
Param null() { return Param{std::string(), false, true}; }

// Copies of a Result share the one pg_result, and PQclear runs when the last of them goes.
Result::Result(pg_result* result) : result_(result, PQclear) {}

int Result::rows() const { return PQntuples(result_.get()); }

bool Result::is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }

// Copies by length, not up to the first zero byte, so binary bytea values come through whole.
std::string Result::get(int row, int column) const {
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

// Expects a column in text format: it reads leading digits and stops at the first character that
// is no part of a whole number.
long long Result::get_number(int row, int column) const {
    if (is_null(row, column)) return 0;
    return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

Connection::Connection(const std::string& url) {
    conn_ = PQconnectdb(url.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it. The
        // destructor does not run when a constructor throws, so the connection has to be closed
        // here.
        std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw Unavailable("database: " + message);
    }
    // Notices ("relation already exists, skipping") are not the ranking's news.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

Connection::~Connection() {
    if (conn_ != nullptr) PQfinish(conn_);
}

// PQexecParams takes a single statement; exec_script is the way to run several.
Result Connection::exec(const std::string& sql, const std::vector<Param>& params, bool binary_result) {
    const ParamArrays arrays(params);
    return checked(PQexecParams(conn_, sql.c_str(), arrays.count(), nullptr, arrays.values.data(),
                                arrays.lengths.data(), arrays.formats.data(), binary_result ? 1 : 0));
}

Result Connection::exec_prepared(const std::string& name, const std::string& sql, const std::vector<Param>& params) {
    if (prepared_.count(name) == 0) {
        checked(PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
        // Remembered only after the server accepted it, so a failed prepare is tried again next
        // time. Once a name is known, `sql` is not looked at again.
        prepared_.insert(name);
    }
    const ParamArrays arrays(params);
    return checked(PQexecPrepared(conn_, name.c_str(), arrays.count(), arrays.values.data(), arrays.lengths.data(),
                                  arrays.formats.data(), 0));
}

void Connection::exec_script(const std::string& sql) { checked(PQexec(conn_, sql.c_str())); }

Result Connection::checked(pg_result* raw) {
    // Takes ownership first, so that the result is freed on the throwing paths too.
    Result result(raw);
    const ExecStatusType status = raw == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;

    const char* state_field = raw == nullptr ? nullptr : PQresultErrorField(raw, PG_DIAG_SQLSTATE);
    const std::string state = state_field == nullptr ? "" : state_field;
    std::string message = PQerrorMessage(conn_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    // Every error the server reports has a SQLSTATE; one without is libpq's
    // own (the connection closed under it, the server gone).
    if (PQstatus(conn_) != CONNECTION_OK || state.empty() || is_connection_state(state)) {
        // Kept in a flag because libpq may still report the connection as good just after the
        // server announced its shutdown; sound() looks at both.
        broken_ = true;
        throw Unavailable("database: " + message);
    }
    throw Failed("database: " + message, state);
}

bool Connection::sound() const { return !broken_ && PQstatus(conn_) == CONNECTION_OK; }

int Connection::socket() const { return PQsocket(conn_); }

std::vector<std::string> Connection::take_notifications() {
    std::vector<std::string> channels;
    // Reads what has already arrived without waiting for more, so an empty list is a normal
    // answer. PQnotifies alone would not read from the socket.
    if (PQconsumeInput(conn_) == 0) {
        broken_ = true;
        throw Unavailable("database: the connection broke");
    }
    while (PGnotify* notice = PQnotifies(conn_)) {
        channels.emplace_back(notice->relname);
        PQfreemem(notice);
    }
    return channels;
}

Transaction::Transaction(Connection& connection) : connection_(connection) { connection_.exec("BEGIN"); }

// Runs during unwinding as well, so no exception may leave it.
Transaction::~Transaction() {
    if (done_ || !connection_.sound()) return;
    try {
        connection_.exec("ROLLBACK");
    } catch (const std::exception&) {
        // The connection broke meanwhile: the server has rolled back itself.
    }
}

void Transaction::commit() {
    connection_.exec("COMMIT");
    // Set only once COMMIT went through; if it threw, the destructor still tries a rollback while
    // the connection is sound.
    done_ = true;
}

// A size of 0 becomes 1, since otherwise take() would wait forever.
Pool::Pool(std::string url, std::size_t size) : url_(std::move(url)), size_(size == 0 ? 1 : size) {}

Pool::~Pool() = default;

// Leased and idle connections together never exceed size_, because a new one is made only when
// none is idle and out_ is below size_.
std::unique_ptr<Connection> Pool::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    returned_.wait(lock, [this] { return !idle_.empty() || out_ < size_; });
    // The place is claimed before the lock is released, so other threads cannot pass the limit
    // while this one connects. Connecting can be slow and is done unlocked, letting the others
    // lease and return meanwhile.
    ++out_;
    if (!idle_.empty()) {
        std::unique_ptr<Connection> connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
    }
    lock.unlock();
    try {
        return std::make_unique<Connection>(url_);
    } catch (...) {
        lock.lock();
        // No Lease exists after a failed connect, so nothing else would give the place back; one
        // waiting thread is woken to try in turn.
        --out_;
        returned_.notify_one();
        throw;
    }
}

void Pool::give_back(std::unique_ptr<Connection> connection) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Counts down for a dropped connection too, which frees its place for a new one.
    --out_;
    // A broken connection is dropped; the next lease makes a new one.
    if (connection && connection->sound()) idle_.push_back(std::move(connection));
    returned_.notify_one();
}

// May block until a connection is returned, and may throw Unavailable. The pool must outlive its
// leases.
Pool::Lease::Lease(Pool& pool) : pool_(pool), connection_(pool.take()) {}

Pool::Lease::~Lease() { pool_.give_back(std::move(connection_)); }

}  // namespace db
