// The ranking's one door to PostgreSQL: a thin wrapper of libpq that sends
// every value as a parameter (never spliced into SQL text), and a small pool
// of connections that the HTTP threads share.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace db {

// The database could not be reached, or the connection broke in the middle
// of a statement: the caller answers 503 and the client tries again.
struct Unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A statement failed with the connection still sound (a constraint, a bad
// value). `state` is the SQLSTATE code.
struct Failed : std::runtime_error {
    Failed(const std::string& message, std::string sqlstate)
        : std::runtime_error(message), state(std::move(sqlstate)) {}
    std::string state;
};

// One parameter: text, or raw bytes (bytea), or SQL NULL.
struct Param {
    std::string value;
    bool binary = false;
    bool null = false;
};
Param text(std::string value);
Param bytes(std::string value);
Param number(long long value);
Param null();

// The rows of one statement. Text format unless the statement asked for
// binary results (then only bytea columns should be selected).
class Result {
public:
    explicit Result(pg_result* result);
    int rows() const;
    bool is_null(int row, int column) const;
    std::string get(int row, int column) const;       // "" for NULL
    long long get_number(int row, int column) const;  // 0 for NULL

private:
    friend class Connection;
    std::shared_ptr<pg_result> result_;
};

class Connection {
public:
    // Connects to `url` (a libpq URL or "key=value" string). Throws Unavailable.
    explicit Connection(const std::string& url);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Result exec(const std::string& sql, const std::vector<Param>& params = {}, bool binary_result = false);
    // The same, for a statement run often: parsed and planned once per
    // connection under `name` (one name, one statement).
    Result exec_prepared(const std::string& name, const std::string& sql, const std::vector<Param>& params);
    // Runs several statements with no parameters (the migrations).
    void exec_script(const std::string& sql);
    // False once the connection has broken: it is then thrown away.
    bool sound() const;
    // The socket, for waiting on notifications; and the ones that came.
    int socket() const;
    std::vector<std::string> take_notifications();

private:
    // `raw` as a Result, or the exception its failure means.
    Result checked(pg_result* raw);

    pg_conn* conn_ = nullptr;
    bool broken_ = false;
    std::set<std::string> prepared_;
};

// A transaction on `connection`: BEGIN now, ROLLBACK unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Result exec(const std::string& sql, const std::vector<Param>& params = {}, bool binary_result = false) {
        return connection_.exec(sql, params, binary_result);
    }
    void exec_script(const std::string& sql) { connection_.exec_script(sql); }
    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

// At most `size` connections to one database, made when first needed and
// remade after one breaks. Lease one for a request with Pool::Lease.
class Pool {
public:
    Pool(std::string url, std::size_t size);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    class Lease {
    public:
        explicit Lease(Pool& pool);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *connection_; }
        Connection* operator->() { return connection_.get(); }

    private:
        Pool& pool_;
        std::unique_ptr<Connection> connection_;
    };

private:
    std::unique_ptr<Connection> take();
    void give_back(std::unique_ptr<Connection> connection);

    std::string url_;
    std::size_t size_;
    std::size_t out_ = 0;  // connections leased now
    std::vector<std::unique_ptr<Connection>> idle_;
    std::mutex mutex_;
    std::condition_variable returned_;
};

}  // namespace db
