// The browser edition served at /play/ (serve --web DIR): each file with its
// type, gzip and cache headers and the content security policy; nothing
// outside the folder reachable by any path or link; and, through the real
// service, the board's rows linking to the edition's watching.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "ranking_harness.h"
#include "runs.h"
#include "web_files.h"

namespace fs = std::filesystem;

namespace {

// Makes the parent folders first, because a file stream creates none. The unnamed stream closes at
// the end of its statement, so the bytes are written out before the next step reads them.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Unpacks in 16 KB pieces. Failure comes back as a text in brackets that equals no expected body,
// so the caller's comparison fails and shows it.
std::string gunzipped(const std::string& gzip) {
    z_stream stream{};
    // 15 is the largest window and the added 16 makes zlib take a gzip wrapper only; a bare zlib
    // stream is an error here.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return "(no zlib)";
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    int status = Z_OK;
    // Z_OK means there is more to do. The end of the stream gives Z_STREAM_END, and cut-off or
    // empty input gives Z_BUF_ERROR once nothing can progress, so the loop ends either way.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // Only the filled part counts: the 5025 bytes of script_ leave 11359 of the 16384 free, so
        // 5025 are appended.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : "(not gzip)";
}

// The first header of exactly this name, case included. A missing one gives "", which lets a test
// expect the absence of a header by comparing with "".
std::string header(const HttpResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers)
        if (key == name) return value;
    return "";
}

// A folder as `make web` leaves one, with a secret beside it that no request
// may reach, by a link or otherwise.
class WebFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders.
        root_ =
            fs::path(VARNHOLT_RANKING_TEST_ROOT) / ("varnholt-web-" + std::to_string(getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process number may have left; create_symlink
        // below throws when its link exists already.
        fs::remove_all(root_);
        web_ = root_ / "web";
        // The run of 2000 spaces makes the page shrink well, so its gzip form is clearly smaller
        // than the raw one.
        page_ = "<!DOCTYPE html><title>Varnholt</title>" + std::string(2000, ' ') + "<canvas></canvas>";
        script_ = "console.log('varnholt');\n" + std::string(5000, ';');
        write(web_ / "index.html", page_);
        write(web_ / "varnholt.js", script_);
        // The length 8 is given because the literal starts with a zero byte; without it the string
        // would end there and be empty.
        write(web_ / "varnholt.wasm", std::string("\0asm\1\0\0\0", 8) + std::string(4000, '\0'));
        write(web_ / "varnholt.data", std::string(3000, 'd'));
        // Eight bytes, while gzip's own header and trailer take 18: the file that has to go out
        // raw even to a client that takes gzip.
        write(web_ / "img" / "bg.png", "\x89PNG\r\n\x1a\n");
        // The eight hex digits between the dots mark the name as versioned, which earns it
        // CACHE_FOREVER in the table of cases.
        write(web_ / "varnholt.0123abcd.wasm", std::string(100, '\0'));
        // A compressed form made beforehand: taken as it is, not made again.
        write(web_ / "page.js", std::string(1000, 'p'));
        // Deliberately no gzip data: if the service compressed page.js itself, the body could not
        // equal this text.
        write(web_ / "page.js.gz", "made by make web");
        write(web_ / ".hidden", "dot file");
        write(root_ / "secret.txt", "the secret");
        fs::create_symlink(root_ / "secret.txt", web_ / "escape.txt");
        fs::create_symlink("../secret.txt", web_ / "img" / "up.txt");
        // A link to the folder above, which holds web again: following it would both leave the
        // folder and lead round in a circle.
        fs::create_symlink(root_, web_ / "parent");
        fs::create_symlink("varnholt.data", web_ / "same.data");  // inside: served
    }
    // remove_all deletes a link itself and does not follow it, so the links made above lead it
    // nowhere else.
    void TearDown() override { fs::remove_all(root_); }

    // Asks the loaded files directly, with no server between. An empty encoding or if_none_match
    // sends no such header at all, rather than one with an empty value.
    HttpResponse get(const web_files::Files& files, const std::string& path, const std::string& encoding = "gzip",
                     const std::string& if_none_match = "") const {
        HttpRequest request;
        request.method = "GET";
        request.path = path;
        if (!encoding.empty()) request.headers.emplace_back("Accept-Encoding", encoding);
        if (!if_none_match.empty()) request.headers.emplace_back("If-None-Match", if_none_match);
        HttpResponse response;
        files.answer(request, response);
        return response;
    }

    // root_ holds the secret and web_ within it is what gets loaded; page_ and script_ keep the
    // written bytes to compare answers with.
    fs::path root_, web_;
    std::string page_, script_;
};

TEST_F(WebFolder, EachFileGoesWithItsTypeCompressionAndCaching) {
    web_files::Files files;
    // load returns its error as text, so "" means the folder was taken.
    ASSERT_EQ(files.load(web_.string()), "");
    struct Case {
        const char* path;
        const char* type;
        const char* cache;
        bool gzip;
    };
    const Case cases[] = {
        {"/play/", "text/html; charset=utf-8", web_files::CACHE_CHECK, true},
        {"/play/index.html", "text/html; charset=utf-8", web_files::CACHE_CHECK, true},
        {"/play/varnholt.js", "text/javascript; charset=utf-8", web_files::CACHE_CHECK, true},
        {"/play/varnholt.wasm", "application/wasm", web_files::CACHE_CHECK, true},
        {"/play/varnholt.data", "application/octet-stream", web_files::CACHE_CHECK, true},
        {"/play/img/bg.png", "image/png", web_files::CACHE_CHECK, false},  // gzip would not make it smaller
        {"/play/varnholt.0123abcd.wasm", "application/wasm", web_files::CACHE_FOREVER, true},
        {"/play/same.data", "application/octet-stream", web_files::CACHE_CHECK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse response = get(files, c.path);
        ASSERT_EQ(response.status, 200);
        EXPECT_EQ(header(response, "Content-Type"), c.type);
        EXPECT_EQ(header(response, "Cache-Control"), c.cache);
        EXPECT_EQ(header(response, "Content-Security-Policy"), web_files::CONTENT_SECURITY_POLICY);
        EXPECT_EQ(header(response, "X-Content-Type-Options"), "nosniff");
        // Expected for the raw PNG as well as for the compressed files.
        EXPECT_EQ(header(response, "Vary"), "Accept-Encoding");
        EXPECT_EQ(header(response, "Content-Encoding"), c.gzip ? "gzip" : "");
        // Drops the six characters of "/play/": "/play/img/bg.png" becomes "img/bg.png", and
        // "/play/" itself becomes empty, which stands for index.html.
        const std::string relative = std::string(c.path).substr(6);
        const std::string raw = files.find(relative.empty() ? "index.html" : relative)->raw;
        EXPECT_EQ(c.gzip ? gunzipped(response.body) : response.body, raw);
        // A client that takes no gzip gets the same bytes raw.
        EXPECT_EQ(get(files, c.path, "").body, raw);
        // gzip is named here but refused by its zero weight, and br is no substitute: the raw
        // bytes must come.
        EXPECT_EQ(get(files, c.path, "gzip;q=0, br").body, raw);
    }
    EXPECT_EQ(get(files, "/play/").body.size() < page_.size(), true);
    EXPECT_EQ(gunzipped(get(files, "/play/varnholt.js").body), script_);
    // The compressed form make web wrote is what goes out.
    EXPECT_EQ(get(files, "/play/page.js").body, "made by make web");
    // The beforehand compressed form serves page.js only and is no file of its own to ask for.
    EXPECT_EQ(files.find("page.js.gz"), nullptr);
}

TEST_F(WebFolder, NoPathOrLinkReachesOutsideTheFolder) {
    web_files::Files files;
    ASSERT_EQ(files.load(web_.string()), "");
    // As the front hands them over: %-decoded already.
    for (const char* path :
         {"/play/../secret.txt", "/play/escape.txt", "/play/img/up.txt", "/play/parent/secret.txt",
          "/play/parent/web/index.html", "/play//etc/passwd", "/play/img/../index.html", "/play/.hidden", "/play/img",
          "/play/img/", "/play/index.html/", "/play/nothing.js", "/play/index.html\n"}) {
        SCOPED_TRACE(path);
        const HttpResponse response = get(files, path);
        // Paths that would end up inside again, such as /play/img/../index.html or
        // /play/parent/web/index.html, are refused too: a name must match a loaded file exactly.
        EXPECT_EQ(response.status, 404);
        // Several of these paths contain the word themselves, so a 404 page that repeated the path
        // would fail here as well.
        EXPECT_EQ(response.body.find("secret"), std::string::npos);
    }
    // "/play" alone is sent on to the folder.
    const HttpResponse bare = get(files, "/play");
    // The closing slash matters to a browser: from "/play" a relative link such as varnholt.js
    // would resolve to the site's root.
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(header(bare, "Location"), "/play/");
}

TEST_F(WebFolder, AnUnchangedFileIsAnswered304ByItsETag) {
    web_files::Files files;
    ASSERT_EQ(files.load(web_.string()), "");
    const HttpResponse first = get(files, "/play/");
    const HttpResponse raw = get(files, "/play/", "");
    ASSERT_FALSE(header(first, "ETag").empty());
    EXPECT_NE(header(first, "ETag"), header(raw, "ETag"));  // gzip and raw are told apart
    // The header may list several tags; the matching one stands second, so a comparison of the
    // whole value would miss it.
    const HttpResponse again = get(files, "/play/", "gzip", "\"other\", " + header(first, "ETag"));
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    // The raw form's tag does not vouch for the gzip form, so the full body is sent.
    EXPECT_EQ(get(files, "/play/", "gzip", header(raw, "ETag")).status, 200);
}

TEST_F(WebFolder, AFolderThatCannotBeServedIsSaidSo) {
    web_files::Files missing;
    EXPECT_NE(missing.load((root_ / "none").string()).find("no such folder"), std::string::npos);
    // The other files stay, so the missing page alone is what the second load complains of.
    fs::remove(web_ / "index.html");
    web_files::Files no_page;
    EXPECT_NE(no_page.load(web_.string()).find("no index.html"), std::string::npos);
}

TEST(WebFiles, NamesEncodingsAndTypes) {
    // Eight or more hex digits after a dot or a dash count as a version. In 3f9a2c1g the last
    // letter is no hex digit, so that name does not.
    for (const auto& [name, versioned] :
         std::initializer_list<std::pair<const char*, bool>>{{"varnholt.3f9a2c1d.wasm", true},
                                                             {"data-0123456789abcdef.bin", true},
                                                             {"varnholt.wasm", false},
                                                             {"index.html", false},
                                                             {"deadbee.js", false},  // seven digits
                                                             {"fonts_ABCDEF01.bin", false},
                                                             {"build.3f9a2c1g.js", false}})
        EXPECT_EQ(web_files::versioned_name(name), versioned) << name;
    // Codings compare as whole words and without regard to case, "*" covers gzip, and a zero
    // weight refuses it however it is spelled.
    for (const auto& [encoding, gzip] :
         std::initializer_list<std::pair<const char*, bool>>{{"gzip, deflate, br", true},
                                                             {"GZIP", true},
                                                             {"br;q=1.0, gzip;q=0.5", true},
                                                             {"*", true},
                                                             {"gzip;q=0", false},
                                                             {"gzip; q=0.000", false},
                                                             {"deflate, br", false},
                                                             {"xgzip", false},
                                                             {"", false}})
        EXPECT_EQ(web_files::accepts_gzip(encoding), gzip) << encoding;
    // The extension is matched in either case, and a name without one falls back to plain bytes.
    EXPECT_EQ(web_files::content_type("a/B.WASM"), "application/wasm");
    EXPECT_EQ(web_files::content_type("sound/se.mp3"), "audio/mpeg");
    EXPECT_EQ(web_files::content_type("no-extension"), "application/octet-stream");
}

// A run sent as the game sends one, its verdict stored by the worker's own
// statements: on the board. Its id.
std::string put_run_on_board(RankingServer& server) {
    const Answer sent = server.post_run(
        server.ticketed(source_file("tests/replays/three-stages.replay"), player_key(1)), player_key(1));
    EXPECT_EQ(sent.status, 202) << sent.body;
    runs::Claim claim;
    // The caller's server runs no worker, so nothing competes for the run, and the claim must
    // succeed.
    EXPECT_TRUE(runs::claim(server.sql(), "test", 60, &claim));
    runs::Outcome outcome;
    // Nothing is played: the verdict is filled in by hand, and recorded under the same worker
    // name, "test", that made the claim.
    outcome.accepted = true;
    outcome.name = "Quell";
    EXPECT_TRUE(runs::record_verdict(server.sql(), claim, "test", outcome));
    return nlohmann::json::parse(sent.body).value("id", "");
}

TEST_F(WebFolder, TheServiceServesTheEditionAndTheBoardLinksToWatching) {
    RankingServer server;
    server.start({"--workers", "0", "--web", web_.string()});
    const std::string id = put_run_on_board(server);

    // The server's address ends with a slash, which is cut off because the client wants only
    // scheme, host and port.
    httplib::Client client(server.url().substr(0, server.url().size() - 1));
    client.set_read_timeout(10, 0);
    // Keeps the body as it was sent; otherwise the client could unpack it and gunzipped would find
    // no gzip.
    client.set_decompress(false);
    const auto page = client.Get("/play/", {{"Accept-Encoding", "gzip, deflate"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"), web_files::CONTENT_SECURITY_POLICY);
    EXPECT_EQ(gunzipped(page->body), page_);
    const auto wasm = client.Head("/play/varnholt.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    // %-encoded dots are decoded before the lookup, and find nothing.
    const auto secret = client.Get("/play/%2e%2e/secret.txt");
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->status, 404);

    // The id stands after "#", a part browsers do not send to the server, so it is left to the
    // page to read.
    const std::string watch = "<a href=\"/play/#watch=" + id + "\">";
    EXPECT_NE(server.get("/").body.find(watch), std::string::npos);
    // The player's tag is taken from the board's own answer, since the page under /players/ is
    // addressed by it.
    const std::string tag = nlohmann::json::parse(server.get("/api/v1/board").body)["rows"][0]["player"];
    EXPECT_NE(server.get("/players/" + tag).body.find(watch), std::string::npos);
}

TEST(RankingWeb, WithoutTheEditionThereIsNoPlayNorWatchLink) {
    RankingServer server;
    server.start({"--workers", "0"});
    EXPECT_EQ(server.get("/play/").status, 404);
    EXPECT_EQ(server.get("/").body.find("#watch="), std::string::npos);
    // A folder that cannot be served stops the service with status 1.
    std::string out;
    // Port 0 lets the system pick a free one, so this second service cannot clash with the one
    // already running on the same database.
    const int status =
        run_shell(shell_quoted(VARNHOLT_RANKING_BINARY) + " serve --workers 0 --listen 127.0.0.1:0 --database " +
                      shell_quoted(server.database()) + " --web /nonexistent/varnholt-web",
                  &out);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is asked first; a death
    // by signal fails the test.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
    EXPECT_NE(out.find("--web /nonexistent/varnholt-web: no such folder"), std::string::npos) << out;
}

}  // namespace
