// The HTTP front (see http_front.h). Every connection's reading, deadlines
// and writing run on the one event thread; only the handler runs elsewhere,
// and the next request of a connection is read after the answer to the one
// before has gone out, so pipelined requests are answered in order.
#include "http_front.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t HEADER_LIMIT = 16384;  // bytes of a request's line and headers
constexpr int WRITE_SECONDS = 10;              // for the client to take an answer
constexpr int LINGER_SECONDS = 2;              // reading what a client sends after its last answer
// Bounds the path before escaping and also stops the list of query names, so a very long target
// cannot fill the log.
constexpr std::size_t LOGGED_PATH_BYTES = 256;

// Compares header names without regard to ASCII case, as HTTP requires. The casts matter because
// std::tolower is undefined for a negative char, which a byte above 0x7f can be.
bool same_name(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The digit's value, 0 to 15, in either case, or -1 for any other character, which decoded() uses
// to tell a real escape from a stray percent sign.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes percent-escapes in one pass, so decoded output is never decoded again: with
// plus_is_space, "a%2Bb+c" becomes "a+b c". A '%' without two hex digits after it, as in "%zz" or
// a final "%4", stays as it is rather than failing the request.
std::string decoded(const std::string& text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += plus_is_space && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

// Bytes outside printable ASCII as %XX: a logged request stays one line.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Space and the double quote are escaped too, so a logged target stays one word: a space
        // becomes %20.
        if (byte > 0x20 && byte < 0x7f && c != '"') {
            out += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        }
    }
    return out;
}

// Accepts a bare IPv4 or IPv6 address only; a host name or an address with a port is refused. The
// buffer has the 16 bytes an IPv6 address needs, and its contents are not used.
bool is_address(const std::string& text) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// Strips spaces and tabs from both ends; text made only of them gives "", which the early return
// handles because substr would throw on npos.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The methods HTTP names; any other is a malformed request (400), and a
// known one no route takes is 404.
bool known_method(const std::string& method) {
    for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "CONNECT", "TRACE"})
        if (method == known) return true;
    return false;
}

// Writes an IPv4 address that arrived in IPv6-mapped form as plain IPv4. Peers and configured
// proxies both pass through here, so one machine compares equal, and is counted once, whichever
// kind of socket took it.
std::string address_text(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
    return address.to_string();
}

// The reasons are the front's own, plain ASCII without quotes.
std::string error_body(const char* reason) { return std::string("{\"error\":\"") + reason + "\"}"; }

}  // namespace

// The first header of that name wins. An absent header and an empty one both give "";
// header_count() tells them apart.
std::string HttpRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (same_name(key, name)) return value;
    return "";
}

std::size_t HttpRequest::header_count(const std::string& name) const {
    std::size_t count = 0;
    for (const auto& field : headers) count += same_name(field.first, name) ? 1 : 0;
    return count;
}

namespace {

// Calls `found` with each decoded name=value of the query until it says stop.
template <typename Found>
void each_param(const std::string& query, Found found) {
    // Splits on '&' and '=' before decoding, so an escaped %26 or %3D inside a value does not
    // split it. "a=1&&b" calls found with ("a", "1") and then ("b", ""), the empty piece being
    // skipped. The loop ends because start becomes size + 1 after the last piece; start equal to
    // size, after a trailing '&', is still a valid substr position.
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            const std::string name = decoded(pair.substr(0, equals), true);
            const std::string value = equals == std::string::npos ? "" : decoded(pair.substr(equals + 1), true);
            if (!found(name, value)) return;
        }
        start = end + 1;
    }
}

}  // namespace

bool HttpRequest::has_param(const std::string& name) const {
    bool has = false;
    // Returning !has ends the walk at the first match, so a later parameter cannot set has back to
    // false.
    each_param(query, [&](const std::string& key, const std::string&) {
        has = key == name;
        return !has;
    });
    return has;
}

// The first value when a name is repeated, and "" both for a missing name and for an empty value;
// has_param() distinguishes these.
std::string HttpRequest::param(const std::string& name) const {
    std::string found;
    each_param(query, [&](const std::string& key, const std::string& value) {
        if (key != name) return true;
        found = value;
        return false;
    });
    return found;
}

// Only the last entry of the last header counts: a proxy appends the address it saw to whatever
// the client sent, so earlier entries may be the client's own words. Returns "" when there is no
// header or when that entry is not a bare address.
std::string last_forwarded_address(const std::vector<std::string>& values) {
    if (values.empty()) return "";
    const std::string& last = values.back();
    const std::size_t comma = last.rfind(',');
    const std::string hop = trimmed(comma == std::string::npos ? last : last.substr(comma + 1));
    return is_address(hop) ? hop : "";
}

// Keeps query values out of the log: "key=ab&x" is logged as "?key&x". Names are escaped but not
// decoded.
std::string logged_target(const std::string& path, const std::string& query) {
    std::string out = printable(path.substr(0, LOGGED_PATH_BYTES));
    if (path.size() > LOGGED_PATH_BYTES) out += "...";
    if (query.empty()) return out;
    std::string names;
    std::size_t start = 0;
    while (start <= query.size() && names.size() < LOGGED_PATH_BYTES) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        // The smaller of the two positions keeps the name inside its own pair: in "x&key=ab" the
        // first '=' is at 5 but the pair ends at 1, so the name is "x".
        const std::string name = query.substr(start, std::min(query.find('=', start), end) - start);
        if (!name.empty()) names += (names.empty() ? "" : "&") + printable(name);
        start = end + 1;
    }
    return out + "?" + names;
}

// What the connections share: the settings, the handler, the counts of places held, the event loop
// and the handler threads. Its members are public because Connection works on them directly.
class HttpFront::State {
public:
    State(HttpFrontSettings settings, HttpHandler handler)
        : settings_(std::move(settings)),
          handler_(std::move(handler)),
          acceptor_(io_),
          retry_(io_),
          pool_(static_cast<std::size_t>(settings_.handler_threads)) {
        // Proxies are stored in the form address_text() gives peers, so trusted() can compare
        // plain strings. An entry that does not parse as an address is left out.
        for (const std::string& proxy : settings_.trusted_proxies) {
            beast::error_code ec;
            const asio::ip::address address = asio::ip::make_address(proxy, ec);
            if (!ec) trusted_.push_back(address_text(address));
        }
    }

    bool trusted(const std::string& peer) const {
        for (const std::string& proxy : trusted_)
            if (proxy == peer) return true;
        return false;
    }

    // A place for one more connection from `peer`, or false when it has
    // none (all the connections, or its address's share, are held).
    bool admit(const std::string& peer) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (open_ >= static_cast<std::size_t>(settings_.max_connections)) return false;
        // A trusted proxy carries many players, so it is held only to the overall limit. No
        // by_address_ entry is made for it, which is how release() knows to lower open_ alone.
        const bool counted = !trusted(peer);
        if (counted && by_address_[peer] >= settings_.address_connections) {
            // The lookup above creates an entry of 0 for a new address. If the limit refuses even
            // that one, the entry is removed so that the map holds only addresses with open
            // connections.
            if (by_address_[peer] == 0) by_address_.erase(peer);
            return false;
        }
        ++open_;
        if (counted) ++by_address_[peer];
        return true;
    }

    // Pairs with one successful admit() of the same peer; ~Connection calls it. An entry goes when
    // its count reaches 0, which keeps the map no larger than the number of open connections.
    void release(const std::string& peer) {
        const std::lock_guard<std::mutex> lock(mutex_);
        --open_;
        const auto found = by_address_.find(peer);
        if (found != by_address_.end() && --found->second <= 0) by_address_.erase(found);
    }

    // Defined below Connection, since it creates one.
    void accept();

    // The order of members matters. They are destroyed from the last up: the pool goes first, then
    // the acceptor and retry timer that use io_, then io_ itself. Destroying io_ drops callbacks
    // still pending, and with them the last Connections, whose destructors call release(); mutex_,
    // open_ and by_address_ must therefore be declared before io_.
    const HttpFrontSettings settings_;
    const HttpHandler handler_;
    std::vector<std::string> trusted_;
    // Guards open_ and by_address_. It is needed although admit() runs on the event thread,
    // because a handler thread can drop the last reference to a Connection and so run release().
    std::mutex mutex_;
    std::size_t open_ = 0;
    std::map<std::string, int> by_address_;
    // The 1 is a concurrency hint: a single thread runs the loop. Other threads may still post to
    // it, as the handler threads do with their answers.
    asio::io_context io_{1};
    tcp::acceptor acceptor_;
    asio::steady_timer retry_;
    asio::thread_pool pool_;
};

namespace {

// One client's connection, as a chain of callbacks: wait for a byte, read headers, read the body,
// run the handler, write, then round again or linger and close. Each pending callback holds a
// shared_ptr to the connection, so it lives as long as something is outstanding, and when the last
// callback goes the destructor gives its place back. Apart from that destructor, its own state is
// touched on the event thread only, so it needs no lock.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(HttpFront::State& state, tcp::socket socket, std::string peer)
        : state_(state), socket_(std::move(socket)), timer_(state.io_), peer_(std::move(peer)) {}
    ~Connection() { state_.release(peer_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Waits for a request's first byte, at most idle_seconds.
    void wait_for_request() {
        if (buffer_.size() > 0) return read_headers();  // pipelined: already here
        arm(state_.settings_.idle_seconds);
        // Waits for readability without reading, so that the header deadline starts at the first
        // byte and an idle connection is closed quietly instead of being sent a 408. A client that
        // hangs up also makes the socket readable; on_headers() then sees the end of the stream.
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec || self->timed_out_) return self->close();
            self->read_headers();
        });
    }

private:
    // A deadline for what the connection does now; when it passes, the
    // socket's operations end with timed_out_ set.
    void arm(int seconds) {
        // Clears the flag of the previous deadline, so a callback must look at timed_out_ before
        // it starts a step that arms again.
        timed_out_ = false;
        // Cancelling a timer cannot recall a callback that is already queued, so each deadline has
        // a number. If this one is 5 and disarm() has since made it 6, the late callback finds 5
        // != 6 and does nothing.
        const unsigned mine = ++deadline_;
        timer_.expires_after(std::chrono::seconds(seconds));
        timer_.async_wait([self = shared_from_this(), mine](beast::error_code ec) {
            if (ec || mine != self->deadline_) return;
            self->timed_out_ = true;
            beast::error_code ignored;
            // Cancels rather than closes: the pending read ends with an error, and the socket can
            // still carry the 408.
            self->socket_.cancel(ignored);
        });
    }

    // Leaves timed_out_ as it is, because the write callback disarms first and asks afterwards
    // whether the deadline had passed.
    void disarm() {
        ++deadline_;
        timer_.cancel();
    }

    void read_headers() {
        // A parser serves one message, so each request gets a new one. buffer_ is kept, since it
        // may already hold the start of this request.
        parser_.emplace();
        parser_->header_limit(HEADER_LIMIT);
        parser_->body_limit(state_.settings_.body_limit);
        method_.clear();
        target_.clear();
        // Set afresh for each request: behind a proxy, one connection can carry requests of
        // different players.
        client_ = peer_;
        began_ = Clock::now();
        arm(state_.settings_.header_seconds);
        http::async_read_header(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_headers(ec); });
    }

    void on_headers(beast::error_code ec) {
        // Checked before ec, which after a timeout only says that the read was cancelled.
        if (timed_out_) return refuse(408, "the request's headers took too long");
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset)
            return close();
        const auto& message = parser_->get();
        // Copied before the errors are looked at, because refuse() also ends in write(), which
        // needs the method to leave out a HEAD's body, and in log(), which prints both. Either may
        // be empty if the request broke off early.
        method_ = std::string(message.method_string());
        target_ = std::string(message.target());
        // A declared length over the limit is refused here, before any of the body is read.
        if (ec == http::error::body_limit) return refuse(413, state_.settings_.body_limit_reason.c_str());
        if (ec == http::error::header_limit) return refuse(431, "the request's headers are too long");
        if (ec) return refuse(400, "the request could not be read");
        // Two lengths would leave which one ends the body to whoever reads
        // it: a proxy and this service could take the same bytes for other
        // requests. A length is one header of digits, or the request is refused.
        std::size_t lengths = 0;
        for (const auto& field : message) {
            if (field.name() != http::field::content_length) continue;
            const beast::string_view value = field.value();
            if (++lengths > 1 || value.empty() || value.find_first_not_of("0123456789") != beast::string_view::npos)
                return refuse(400, "one Content-Length, of digits only");
        }
        // The header is heeded only from a configured proxy; from anyone else it is ignored and
        // client_ stays the peer. A trusted proxy that sends none is itself taken as the client.
        if (state_.trusted(peer_)) {
            std::vector<std::string> forwarded;
            for (const auto& field : message)
                if (same_name(std::string(field.name_string()), "X-Forwarded-For"))
                    forwarded.emplace_back(field.value());
            if (!forwarded.empty()) {
                client_ = last_forwarded_address(forwarded);
                if (client_.empty()) {
                    // Put back so that the log line of this refusal shows the proxy's address
                    // instead of a blank.
                    client_ = peer_;
                    return refuse(400, "the proxy's X-Forwarded-For names no address last");
                }
            }
        }
        // A request without a body is complete once its headers are read.
        if (parser_->is_done()) return dispatch();
        const auto expect = message.find(http::field::expect);
        // Such a client holds its body back until told to go on. The go-ahead comes only after the
        // checks above, so a request refused by them never has its body sent for.
        if (expect != message.end() && beast::iequals(expect->value(), "100-continue")) {
            arm(WRITE_SECONDS);
            // Static because the write finishes after this function has returned; the size less
            // one leaves out the terminating zero.
            static const char continue_line[] = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(socket_, asio::buffer(continue_line, sizeof continue_line - 1),
                                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                                         if (error || self->timed_out_) return self->close();
                                         self->read_body();
                                     });
        }
        read_body();
    }

    void read_body() {
        // A new deadline for the whole body, not for each piece of it, so sending slowly does not
        // extend it.
        arm(state_.settings_.body_seconds);
        http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (timed_out_) return refuse(408, "the request's body took too long");
        // A chunked body declares no length in advance, so its excess shows only while it is being
        // read.
        if (ec == http::error::body_limit) return refuse(413, state_.settings_.body_limit_reason.c_str());
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset)
            return close();
        if (ec) return refuse(400, "the request's body could not be read");
        dispatch();
    }

    // The request goes to a handler thread; its answer comes back here.
    void dispatch() {
        // No deadline runs while the handler works. Nothing is read from the socket either, so the
        // client's next request waits.
        disarm();
        auto message = parser_->release();
        parser_.reset();
        keep_alive_ = message.keep_alive();
        version_ = message.version();
        auto request = std::make_shared<HttpRequest>();
        request->method = method_;
        const std::size_t question = target_.find('?');
        // Split at '?' before decoding, so an escaped %3F stays part of the path, and '+' is left
        // alone there. The query is passed on raw, for each_param() to decode piece by piece.
        request->path = decoded(target_.substr(0, question), false);
        if (question != std::string::npos) request->query = target_.substr(question + 1);
        for (const auto& field : message) request->headers.emplace_back(field.name_string(), field.value());
        request->body = std::move(message.body());
        request->peer = peer_;
        request->client = client_;
        // Goes through answer() rather than refuse(): the request has been read to its end, so the
        // connection is still in step and may be kept.
        if (!known_method(method_)) {
            HttpResponse response;
            response.status = 400;
            response.set_content(error_body("unknown method"), "application/json");
            return answer(response);
        }
        // The handler gets its own request and response objects, so it shares no connection state
        // with the event thread. It is called from several pool threads at once and must allow for
        // that.
        asio::post(state_.pool_, [self = shared_from_this(), request] {
            auto response = std::make_shared<HttpResponse>();
            try {
                self->state_.handler_(*request, *response);
            } catch (const std::exception& e) {
                // The exception's text goes to the log only. The response is replaced whole, so
                // nothing the handler had half filled in is sent.
                std::fprintf(stderr, "varnholt-ranking: %s\n", e.what());
                *response = HttpResponse{};
                response->status = 500;
                response->set_content(error_body("internal error"), "application/json");
            }
            // Back to the event thread, the only one that may use the socket and the timer.
            asio::post(self->state_.io_, [self, response] { self->answer(*response); });
        });
    }

    void answer(const HttpResponse& response) {
        ++served_;
        // With a limit of 100, the 99th answer still keeps the connection (99 < 100) and the 100th
        // closes it.
        const bool keep = keep_alive_ && served_ < state_.settings_.requests_per_connection;
        write(response, keep);
    }

    // The front's own answer to a request it will not take; the connection ends.
    void refuse(int status, const char* reason) {
        HttpResponse response;
        response.status = status;
        response.set_content(error_body(reason), "application/json");
        // The request may have failed before its version was known, and version_ could be left
        // from an earlier request.
        version_ = 11;
        write(response, false);
    }

    void write(const HttpResponse& response, bool keep) {
        const unsigned version = version_ == 10 ? 10 : 11;
        // Shared with the callback below, because async_write needs the bytes to stay in place
        // until it is done. The status is copied for the same reason: response may be gone by
        // then.
        auto out = std::make_shared<std::string>();
        *out = std::string(version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ") + std::to_string(response.status) + " " +
               std::string(http::obsolete_reason(static_cast<http::status>(response.status))) + "\r\n";
        for (const auto& [name, value] : response.headers) {
            // A line break in a value would end its line and start another header, so such a
            // header is left out of the answer.
            if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
                continue;
            out->append(name).append(": ").append(value).append("\r\n");
        }
        *out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        if (keep) {
            *out += "Keep-Alive: timeout=" + std::to_string(state_.settings_.idle_seconds) +
                    ", max=" + std::to_string(state_.settings_.requests_per_connection - served_) + "\r\n";
            // HTTP/1.0 closes by default, so keeping the connection has to be said; in 1.1 it is
            // the default.
            if (version == 10) *out += "Connection: keep-alive\r\n";
        } else {
            *out += "Connection: close\r\n";
        }
        *out += "\r\n";
        // A HEAD answer states the body's length but must not carry the body, which the client
        // would read as the start of the next answer.
        if (method_ != "HEAD") *out += response.body;
        const int status = response.status;
        arm(WRITE_SECONDS);
        asio::async_write(socket_, asio::buffer(*out),
                          [self = shared_from_this(), out, keep, status](beast::error_code ec, std::size_t) {
                              self->disarm();
                              self->log(status);
                              // Checks the flag as well as ec: the deadline can pass just as the
                              // write completes without error.
                              if (ec || self->timed_out_) return self->close();
                              if (keep) return self->wait_for_request();
                              self->linger();
                          });
    }

    // One line per request: method, path (the query's names only), status,
    // the time from its first byte to its answer sent, and the player's address.
    void log(int status) const {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began_).count();
        const std::size_t question = target_.find('?');
        const std::string target = target_.empty() ? "-"
                                   : question == std::string::npos
                                       ? logged_target(target_, "")
                                       : logged_target(target_.substr(0, question), target_.substr(question + 1));
        const std::string via = client_ == peer_ ? "" : " via " + peer_;
        char line[1024];
        // snprintf returns the length the full line would have had, which can exceed the buffer;
        // hence the cap of 1023 bytes in the write below.
        const int length = std::snprintf(line, sizeof line, "varnholt-ranking: %s %s %d %.1f ms %s%s\n",
                                         method_.empty() ? "-" : printable(method_.substr(0, 16)).c_str(),
                                         target.c_str(), status, ms, client_.c_str(), via.c_str());
        if (length > 0) {
            // One write: lines of requests answered at once never interleave.
            const ssize_t written =
                ::write(STDERR_FILENO, line, std::min(sizeof line - 1, static_cast<std::size_t>(length)));
            static_cast<void>(written);
        }
    }

    // After the last answer: no more sending, and what the client still
    // sends is read and dropped for a moment, so that closing does not
    // reset the connection before the client has read the answer.
    void linger() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        // Armed once, and drain() does not renew it, so a client that keeps sending is still cut
        // off after LINGER_SECONDS.
        arm(LINGER_SECONDS);
        drain();
    }

    void drain() {
        socket_.async_read_some(asio::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || self->timed_out_) return self->close();
            self->drain();
        });
    }

    // Disarming also ends the timer's wait, whose callback would otherwise keep this connection,
    // and its place, until the deadline.
    void close() {
        disarm();
        beast::error_code ignored;
        socket_.close(ignored);
    }

    HttpFront::State& state_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    const std::string peer_;
    std::string client_;
    // Outlives the single request: bytes read beyond one request's end stay here for the next,
    // which is why wait_for_request() looks here first.
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string method_, target_;
    unsigned version_ = 11;
    bool keep_alive_ = false;
    int served_ = 0;
    unsigned deadline_ = 0;
    bool timed_out_ = false;
    Clock::time_point began_ = Clock::now();
    std::array<char, 4096> scratch_{};
};

}  // namespace

void HttpFront::State::accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
        // The acceptor was closed or cancelled, so accepting ends here.
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of file descriptors, most likely: try again in a moment
            // rather than spin.
            retry_.expires_after(std::chrono::milliseconds(100));
            return retry_.async_wait([this](beast::error_code error) {
                if (!error) accept();
            });
        }
        beast::error_code error;
        const tcp::endpoint endpoint = socket.remote_endpoint(error);
        if (!error) {
            std::string peer = address_text(endpoint.address());
            // Refused: closed at once, before anything is read.
            if (admit(peer)) {
                // Answers are written whole, so nothing is gained by holding back small packets. A
                // failure to set the option is ignored.
                socket.set_option(tcp::no_delay(true), error);
                std::make_shared<Connection>(*this, std::move(socket), std::move(peer))->wait_for_request();
            }
        }
        // One accept is outstanding at a time; each callback starts the next, whether or not this
        // connection got a place.
        accept();
    });
}

HttpFront::HttpFront(HttpFrontSettings settings, HttpHandler handler)
    : state_(std::make_unique<State>(std::move(settings), std::move(handler))) {}

// Defined here, where State is a complete type, as unique_ptr needs in order to delete it.
HttpFront::~HttpFront() = default;

// Must succeed before run(). The port works both ways: 0 lets the system choose a free one, and
// the port actually bound is written back. Only the first address the host resolves to is used.
bool HttpFront::bind(const std::string& host, int* port) {
    // Every connection is a file descriptor: take all the process may have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    beast::error_code ec;
    tcp::resolver resolver(state_->io_);
    const auto found = resolver.resolve(host, std::to_string(*port), tcp::resolver::passive, ec);
    if (ec || found.empty()) {
        std::fprintf(stderr, "varnholt-ranking: %s: %s\n", host.c_str(), ec.message().c_str());
        return false;
    }
    const tcp::endpoint endpoint = *found.begin();
    tcp::acceptor& acceptor = state_->acceptor_;
    acceptor.open(endpoint.protocol(), ec);
    // Set before bind, where it takes effect: a restarted service can take its port again while
    // old connections linger in the system. Each step runs only if the ones before it succeeded,
    // so ec holds the first failure.
    if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        std::fprintf(stderr, "varnholt-ranking: %s\n", ec.message().c_str());
        return false;
    }
    *port = acceptor.local_endpoint().port();
    return true;
}

// Blocks until stop(), because an accept or its retry timer is always pending and keeps the loop
// from running out of work.
void HttpFront::run() {
    state_->accept();
    state_->io_.run();
    // The requests being answered finish; their answers are not sent.
    state_->pool_.join();
}

// Makes run() leave the loop without waiting for open connections. It may be called from another
// thread, as io_context allows.
void HttpFront::stop() { state_->io_.stop(); }
