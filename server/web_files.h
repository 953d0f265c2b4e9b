// The browser edition's files, served at /play/ by `serve --web DIR`: the
// page, its script, the wasm and the game's data, as `make web` leaves them
// in build-web/. The folder is read whole when the service starts; the
// files are kept in memory with their gzip forms, and a request can only
// name one of the files found then: no path from outside ever reaches the
// file system, so no `..`, absolute path or symbolic link leads elsewhere.
#pragma once

#include <map>
#include <string>

#include "http_front.h"

namespace web_files {

// Where the edition is served; "/play" alone is sent on to "/play/".
inline constexpr const char* PREFIX = "/play/";

// The policy every file is sent with: the page's own origin only, and wasm
// compiled from what it fetched ('wasm-unsafe-eval'), nothing inline, no
// other host, no frame around it.
inline constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' blob: data:; "
    "media-src 'self' blob:; connect-src 'self'; font-src 'self'; worker-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

// Kept for a year: names that change whenever their contents do.
inline constexpr const char* CACHE_FOREVER = "public, max-age=31536000, immutable";
// Asked again every time (answered 304 while the ETag holds).
inline constexpr const char* CACHE_CHECK = "no-cache";

struct File {
    std::string type;           // Content-Type
    std::string cache_control;  // CACHE_FOREVER or CACHE_CHECK
    std::string etag;           // quoted; of the raw contents
    std::string raw;
    std::string gzip;  // "" when gzip would not make it smaller
};

class Files {
public:
    // Reads every regular file under `folder` (symbolic links followed only
    // while they stay inside it; hidden names skipped). A file X.gz beside X
    // is taken as X's gzip form, as `make web` writes them; any other file
    // that compresses is compressed here, once. Returns "" or one line
    // saying why the folder cannot be served (missing, no index.html).
    std::string load(const std::string& folder);

    // Answers GET (or HEAD) of `request.path`, which starts with "/play".
    void answer(const HttpRequest& request, HttpResponse& response) const;

    // The file at a path relative to the folder ("index.html",
    // "data/fonts.bin"), or nullptr.
    const File* find(const std::string& relative) const;
    std::size_t size() const { return files_.size(); }

private:
    std::map<std::string, File> files_;
};

// The Content-Type of a file name, by its extension.
std::string content_type(const std::string& name);

// Whether a name carries its version: a part of eight or more hex digits
// between dots or dashes ("varnholt.3f9a2c1d.wasm", "data-0123abcd.bin").
bool versioned_name(const std::string& name);

// Whether the client takes gzip: Accept-Encoding names gzip (or *) with a
// q above zero.
bool accepts_gzip(const std::string& accept_encoding);

}  // namespace web_files
