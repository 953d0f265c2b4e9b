// The browser edition's files (see web_files.h).
#include "web_files.h"

#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "digest.h"

namespace fs = std::filesystem;

namespace web_files {

namespace {

// Holds a folder of web files in memory and answers requests from there. Loading resolves the
// folder, walks it, reads the files found and works out for each its type, cache rule, ETag and
// gzip form, all kept in one map by relative path. Answering only looks up that map, picks the raw
// or gzip form from the request's headers, and sends 304 when the client already holds that form.
// Loading therefore has to come first: until then each lookup misses.
constexpr int MAX_DEPTH = 16;           // folders inside the edition's folder
constexpr std::size_t HASH_DIGITS = 8;  // of a versioned name's hex part
constexpr std::size_t ETAG_DIGITS = 20;

struct Type {
    const char* extension;
    const char* type;
};

const Type TYPES[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".wasm", "application/wasm"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".mp3", "audio/mpeg"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".txt", "text/plain; charset=utf-8"},
    {".map", "application/json"},
};

// The size test comes first because the subtraction would wrap round for a text shorter than the
// ending.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool read_whole(const fs::path& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    // An empty file passes as "": inserting nothing sets a failure on the string stream, not on
    // the file stream tested here.
    return !in.bad();
}

// gzip (RFC 1952) at zlib's best compression; "" if zlib fails.
std::string gzipped(const std::string& raw) {
    z_stream stream{};
    // 15 bits of window, +16 for the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    // deflateBound needs the initialised stream, as the bound depends on its settings. With that
    // much room a single Z_FINISH call can complete the whole stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(raw.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case; this cuts it to the bytes written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : "";
}

// Whether `path` (made canonical) lies inside `root` (canonical).
bool inside(const fs::path& root, const fs::path& path) {
    // The closing slash keeps sibling folders out: with root /srv/web, the path /srv/web2/a does
    // not begin with "/srv/web/".
    const std::string base = root.string() + "/";
    return path.string().compare(0, base.size(), base) == 0;
}

struct Found {
    std::string relative;
    fs::path path;
};

// Every regular file under `folder`, by its path relative to `root`.
void walk(const fs::path& root, const fs::path& folder, const std::string& relative, int depth,
          std::vector<Found>* found) {
    // With an error code given, a folder that cannot be opened yields no entries instead of
    // throwing.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // Links are resolved before the test, so it judges where an entry really lies. The served
        // name still comes from the link, while the file is read at its real path.
        const fs::path real = fs::canonical(entry.path(), ec);
        if (ec || !inside(root, real)) {
            std::fprintf(stderr, "varnholt-ranking: --web: %s%s leads outside the folder; not served\n",
                         relative.c_str(), name.c_str());
            continue;
        }
        if (fs::is_directory(real, ec)) {
            // The root is depth 0, so folders are entered down to 16 levels and deeper ones are
            // left out. This also ends the walk when a link points back to a parent folder inside
            // the root.
            if (depth < MAX_DEPTH) walk(root, real, relative + name + "/", depth + 1, found);
        } else if (fs::is_regular_file(real, ec)) {
            found->push_back({relative + name, real});
        }
    }
}

bool hex_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Whether If-None-Match names `etag` (or is "*").
bool matches(const std::string& if_none_match, const std::string& etag) {
    std::stringstream list(if_none_match);
    std::string item;
    while (std::getline(list, item, ',')) {
        item = trimmed(item);
        // The weak mark is dropped, so W/"abc" matches "abc"; If-None-Match asks for this weak
        // comparison.
        if (item.compare(0, 2, "W/") == 0) item = item.substr(2);
        if (item == etag || item == "*") return true;
    }
    return false;
}

void answer_text(HttpResponse& response, int status, const std::string& text) {
    response.status = status;
    response.set_header("Content-Security-Policy", CONTENT_SECURITY_POLICY);
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

std::string content_type(const std::string& name) {
    const std::string lower = lowered(name);
    // The extensions include their dot, so "a.mjs" is not taken for ".js". The name is lowered
    // first, and "A.PNG" is found as well.
    for (const Type& type : TYPES)
        if (ends_with(lower, type.extension)) return type.type;
    return "application/octet-stream";
}

bool versioned_name(const std::string& name) {
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(".-_", start);
        if (end == std::string::npos) end = name.size();
        std::size_t digits = 0;
        while (start + digits < end && hex_digit(name[start + digits])) ++digits;
        // The whole part must be hex: in "varnholt.3f9a2c1d.wasm" the first part stops at "v" with
        // 0 digits, the second gives 8 of 8. Capital A to F do not count.
        if (digits == end - start && digits >= HASH_DIGITS) return true;
        start = end + 1;
    }
    return false;
}

bool accepts_gzip(const std::string& accept_encoding) {
    std::stringstream list(accept_encoding);
    std::string item;
    while (std::getline(list, item, ',')) {
        const std::size_t semicolon = item.find(';');
        const std::string coding = lowered(trimmed(item.substr(0, semicolon)));
        if (coding != "gzip" && coding != "*") continue;
        if (semicolon == std::string::npos) return true;
        const std::string parameter = lowered(trimmed(item.substr(semicolon + 1)));
        if (parameter.compare(0, 2, "q=") != 0) return true;
        // q=0, q=0.0, q=0.000: refused; anything else above zero.
        const std::string q = parameter.substr(2);
        // A character other than "0" or "." makes q more than zero: "0.5" is accepted for its 5,
        // "0.000" has none and the search goes on.
        if (q.find_first_not_of("0.") != std::string::npos) return true;
    }
    return false;
}

std::string Files::load(const std::string& folder) {
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) return "--web " + folder + ": no such folder";
    std::vector<Found> found;
    walk(root, root, "", 0, &found);

    // Gathered in a pass of its own because the walk gives no order: X may be met before X.gz.
    std::map<std::string, std::string> precompressed;
    for (const Found& one : found) {
        if (!ends_with(one.relative, ".gz")) continue;
        std::string bytes;
        if (!read_whole(one.path, &bytes)) return "--web: cannot read " + one.relative;
        precompressed[one.relative.substr(0, one.relative.size() - 3)] = std::move(bytes);
    }
    std::set<std::string> names;
    for (const Found& one : found) names.insert(one.relative);
    for (const Found& one : found) {
        const bool gz = ends_with(one.relative, ".gz");
        // X.gz beside X is X's compressed form, not a file of its own.
        if (gz && names.count(one.relative.substr(0, one.relative.size() - 3)) != 0) continue;
        File file;
        if (!read_whole(one.path, &file.raw)) return "--web: cannot read " + one.relative;
        file.type = content_type(one.relative);
        const std::string name = one.relative.substr(one.relative.rfind('/') + 1);
        // Judged by the last part of the path alone, so a hex-named folder does not make its files
        // cacheable for a year.
        file.cache_control = name != "index.html" && versioned_name(name) ? CACHE_FOREVER : CACHE_CHECK;
        // Taken from the contents, so the tag survives a restart and changes when the file does.
        file.etag = "\"" + digest::to_hex(digest::sha256(file.raw)).substr(0, ETAG_DIGITS) + "\"";
        const auto made = precompressed.find(one.relative);
        // A form found in the folder is preferred to compressing here. A .gz file with no X beside
        // it is served under its own name and not compressed again.
        if (made != precompressed.end())
            file.gzip = made->second;
        else if (!gz)
            file.gzip = gzipped(file.raw);
        // Sent raw where gzip saves nothing (pictures, sounds).
        if (file.gzip.size() >= file.raw.size()) file.gzip.clear();
        files_[one.relative] = std::move(file);
    }
    if (files_.count("index.html") == 0) return "--web " + folder + ": no index.html in it";
    return "";
}

const File* Files::find(const std::string& relative) const {
    const auto found = files_.find(relative);
    return found == files_.end() ? nullptr : &found->second;
}

void Files::answer(const HttpRequest& request, HttpResponse& response) const {
    // "/play" has 5 characters and "/play/" 6, so a shorter path lacks the slash that the page's
    // relative links need. It also keeps the substr(6) below in range.
    if (request.path.size() < 6) {
        response.status = 301;
        response.set_header("Location", PREFIX);
        return answer_text(response, 301, "moved to /play/");
    }
    std::string relative = request.path.substr(6);
    // "/play/" becomes "index.html" and "/play/data/" becomes "data/index.html", which is a 404
    // unless the folder held one.
    if (relative.empty() || relative.back() == '/') relative += "index.html";
    const File* file = find(relative);
    if (file == nullptr) return answer_text(response, 404, "not found");

    // Decided before the ETag, which has to name the form that would be sent.
    const bool gzip = !file->gzip.empty() && accepts_gzip(request.header("Accept-Encoding"));
    // The compressed form is another representation: an ETag of its own.
    const std::string etag = gzip ? file->etag.substr(0, file->etag.size() - 1) + "-gz\"" : file->etag;
    response.set_header("Content-Security-Policy", CONTENT_SECURITY_POLICY);
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "same-origin");
    response.set_header("Cache-Control", file->cache_control);
    response.set_header("ETag", etag);
    // Tells caches to keep the two forms apart, and is sent with raw answers too.
    response.set_header("Vary", "Accept-Encoding");
    // Tested after the headers are set, so a 304 carries the ETag and cache rule that renew the
    // client's copy.
    if (matches(request.header("If-None-Match"), etag)) {
        response.status = 304;
        return;
    }
    response.status = 200;
    if (gzip) response.set_header("Content-Encoding", "gzip");
    response.set_content(gzip ? file->gzip : file->raw, file->type);
}

}  // namespace web_files
