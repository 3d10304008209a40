/*
 * Checks how the router serves a table of embedded web pages: which path finds which file, which
 * stored encoding is sent, and which caching, redirect and not-found answers go with it. Most
 * tests build a request in memory and pass it straight to a router over a small fixed table, so no
 * socket or file is involved. The bodies in that table differ for each file and encoding, so a
 * body alone shows which entry and form was picked. The last two tests check the content type
 * lookup and the table really built into the program.
 */
#include "api/pages/negotiation.h"
#include "api/router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reelvane::apitest {
namespace {

using api::Request;
using api::Response;
using api::pages::EmbeddedFile;

// Sorted by path, as the generated table is.
const EmbeddedFile kSite[] = {
    {"404.html", "<p>missing</p>", "GZ404", "", "h404"},
    {"assets/app-1a2b.css", "body{}", "", "", "hcss"},
    {"assets/app-1a2b.js", "console.log(1)", "GZJS", "BRJS", "hjs"},
    {"batch/index.html", "<p>batch</p>", "GZB", "BRB", "hbatch"},
    {"favicon.ico", "ICO", "", "", "hico"},
    {"index.html", "<p>home</p>", "GZI", "BRI", "hindex"},
    {"preferences/index.html", "<p>preferences</p>", "GZP", "BRP", "hprefs"},
    {"tasks.html", "<p>tasks</p>", "GZT", "BRT", "htasks"},
};

// Holds a router with no API handlers over folders that do not exist, so a good answer can come
// from the page table alone.
class PagesTest : public ::testing::Test {
protected:
    // Splits the target as a server would before routing: "/batch/?x=1" gives path "/batch/" and
    // query "x=1", while the target stays whole. Extra headers are added after the Host header.
    Response get(std::string target, std::vector<std::pair<std::string, std::string>> headers = {},
                 std::string method = "GET") {
        Request req;
        req.method = std::move(method);
        req.target = target;
        const std::size_t q = target.find('?');
        // Without a question mark q is npos, and substr(0, npos) yields the whole target.
        req.path = target.substr(0, q);
        if (q != std::string::npos)
            req.query = target.substr(q + 1);
        // A local Host is needed for the request to get past the router's host check, which
        // otherwise answers 403.
        req.headers = {{"Host", "127.0.0.1:8080"}};
        for (auto& h : headers)
            req.headers.push_back(std::move(h));
        return router_.handle(req);
    }

    static std::string header(const Response& res, std::string_view name) {
        for (const auto& [n, v] : res.headers)
            if (n == name)
                return v;
        return "<none>";
    }

    api::Router router_{
        {}, {"/nonexistent/videos", "/nonexistent/images", "/nonexistent/thumbnails"}, {}, kSite};
};

// The table holds both layouts, "tasks.html" and "batch/index.html", and both are reached by the
// bare route, "/tasks" or "/batch". No Accept header is sent, so the not-found answers are plain
// text.
TEST_F(PagesTest, RoutesAndFiles) {
    struct Case {
        std::string target;
        int status;
        std::string body; // or the Location of a redirect
        std::string type = "text/html; charset=utf-8";
    };
    const std::vector<Case> cases = {
        {"/", 200, "<p>home</p>"},
        {"/index.html", 200, "<p>home</p>"},
        {"/tasks", 200, "<p>tasks</p>"},
        {"/tasks?id=abc", 200, "<p>tasks</p>"},
        {"/batch", 200, "<p>batch</p>"},
        {"/preferences", 200, "<p>preferences</p>"},
        {"/assets/app-1a2b.js", 200, "console.log(1)", "text/javascript; charset=utf-8"},
        {"/assets/app-1a2b.css", 200, "body{}", "text/css; charset=utf-8"},
        {"/favicon.ico", 200, "ICO", "image/x-icon"},
        // Routes have one form: the trailing slash is redirected away, keeping the query.
        {"/tasks/", 301, "/tasks"},
        {"/batch/?x=1", 301, "/batch?x=1"},
        {"/preferences/", 301, "/preferences"},
        // The not-found page is not a route of its own.
        {"/404", 404, "404 Not Found", "text/plain; charset=utf-8"},
        {"/404.html", 404, "404 Not Found", "text/plain; charset=utf-8"},
        {"/nowhere", 404, "404 Not Found", "text/plain; charset=utf-8"},
        {"/assets/missing.js", 404, "404 Not Found", "text/plain; charset=utf-8"},
        // Nothing but the table is ever named.
        {"/assets/../index.html", 404, "404 Not Found", "text/plain; charset=utf-8"},
        {"/../index.html", 404, "404 Not Found", "text/plain; charset=utf-8"},
        {"//index.html", 404, "404 Not Found", "text/plain; charset=utf-8"},
        {"/assets", 404, "404 Not Found", "text/plain; charset=utf-8"},
        {"/tasks.html/", 301, "/tasks.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const Response r = get(c.target);
        EXPECT_EQ(r.status, c.status);
        // For a redirect the body column holds the expected Location, so the body and type checks
        // are skipped.
        if (c.status == 301) {
            EXPECT_EQ(header(r, "Location"), c.body);
            continue;
        }
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(header(r, "Content-Type"), c.type);
    }
}

// Brotli wins over gzip when both are accepted, and q=0 rules a form out. With "br;q=0, gzip" the
// gzip form is sent; with "gzip;q=0, br;q=0" the plain one. The tag gets the suffix -br or -gz, so
// a cache cannot confuse two forms of one file.
TEST_F(PagesTest, EncodingFollowsAcceptEncoding) {
    struct Case {
        std::string target, acceptEncoding;
        std::string body, encoding, etag;
    };
    const std::vector<Case> cases = {
        {"/", "", "<p>home</p>", "<none>", "\"hindex\""},
        {"/", "gzip, deflate, br", "BRI", "br", "\"hindex-br\""},
        {"/", "gzip, deflate", "GZI", "gzip", "\"hindex-gz\""},
        {"/", "br;q=0, gzip", "GZI", "gzip", "\"hindex-gz\""},
        {"/", "BR;q=0.5", "BRI", "br", "\"hindex-br\""},
        {"/", "*", "BRI", "br", "\"hindex-br\""},
        {"/", "*;q=0", "<p>home</p>", "<none>", "\"hindex\""},
        {"/", "gzip;q=0, br;q=0", "<p>home</p>", "<none>", "\"hindex\""},
        {"/", "identity", "<p>home</p>", "<none>", "\"hindex\""},
        // Only the forms that were worth storing are offered.
        {"/assets/app-1a2b.css", "gzip, br", "body{}", "<none>", "\"hcss\""},
        {"/404.html", "br", "404 Not Found", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " / " + c.acceptEncoding);
        const Response r = get(c.target, {{"Accept-Encoding", c.acceptEncoding}});
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(header(r, "Content-Encoding"), c.encoding);
        EXPECT_EQ(header(r, "ETag"), c.etag);
        // Vary is expected even when the plain form is sent, because another Accept-Encoding could
        // have chosen differently.
        if (r.status == 200)
            EXPECT_EQ(header(r, "Vary"), "Accept-Encoding");
    }
}

// A file under /assets/ may be kept for a year (31536000 seconds) without asking again. Pages and
// the icon keep their names when their content changes, so no-cache makes the browser check its
// copy before using it.
TEST_F(PagesTest, CacheHeaders) {
    EXPECT_EQ(header(get("/assets/app-1a2b.js"), "Cache-Control"),
              "public, max-age=31536000, immutable");
    EXPECT_EQ(header(get("/"), "Cache-Control"), "no-cache");
    EXPECT_EQ(header(get("/tasks"), "Cache-Control"), "no-cache");
    EXPECT_EQ(header(get("/favicon.ico"), "Cache-Control"), "no-cache");
}

// The encoding is chosen first, and the client's tags are then compared with the tag of that form.
// With Accept-Encoding "br" the current tag is "hjs-br", so a client holding "hjs-gz" gets the
// file again with 200. A weak W/ prefix does not prevent a match, and one match in a list is
// enough.
TEST_F(PagesTest, IfNoneMatch) {
    struct Case {
        std::string ifNoneMatch, acceptEncoding;
        int status;
    };
    const std::vector<Case> cases = {
        {"\"hjs\"", "", 304},
        {"\"hjs-br\"", "br", 304},
        {"W/\"hjs-gz\"", "gzip", 304},
        {"\"other\", \"hjs\"", "", 304},
        {"*", "", 304},
        // The tag of another encoding is another representation.
        {"\"hjs-gz\"", "br", 200},
        {"\"hjs\"", "gzip", 200},
        {"\"hjs-stale\"", "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch + " / " + c.acceptEncoding);
        const Response r = get("/assets/app-1a2b.js", {{"If-None-Match", c.ifNoneMatch},
                                                       {"Accept-Encoding", c.acceptEncoding}});
        EXPECT_EQ(r.status, c.status);
        // Both outcomes carry the tag and the cache rule, so a client can refresh its stored entry
        // from a 304.
        EXPECT_NE(header(r, "ETag"), "<none>");
        EXPECT_EQ(header(r, "Cache-Control"), "public, max-age=31536000, immutable");
        // A 304 has no body, and so no Content-Type to describe one.
        if (c.status == 304) {
            EXPECT_EQ(r.body, "");
            EXPECT_EQ(header(r, "Content-Type"), "<none>");
        }
    }
}

TEST_F(PagesTest, HeadAnswersLikeGet) {
    const Response head = get("/tasks", {{"Accept-Encoding", "gzip"}}, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "GZT"); // the server sends its length and drops it
    EXPECT_EQ(header(head, "Content-Encoding"), "gzip");
    // The redirect status depends on the method: GET on this path gives 301, HEAD gives 307.
    EXPECT_EQ(get("/tasks/", {}, "HEAD").status, 307);
    // Other methods never reach the pages.
    EXPECT_EQ(get("/tasks", {}, "POST").status, 404);
    // With no API handler to take it, a DELETE on a page path is simply not found.
    EXPECT_EQ(get("/", {}, "DELETE").status, 404);
}

TEST_F(PagesTest, NotFoundPageForBrowsers) {
    struct Case {
        std::string method, target, accept, acceptEncoding;
        std::string body, type;
    };
    const std::string html = "text/html; charset=utf-8", text = "text/plain; charset=utf-8";
    const std::vector<Case> cases = {
        {"GET", "/nowhere", "text/html,application/xhtml+xml,*/*;q=0.8", "", "<p>missing</p>",
         html},
        {"GET", "/nowhere", "text/html", "gzip", "GZ404", html},
        {"HEAD", "/nowhere", "text/html", "", "<p>missing</p>", html},
        {"GET", "/api/nowhere", "text/html", "", "<p>missing</p>", html},
        {"GET", "/nowhere", "application/json", "", "404 Not Found", text},
        {"GET", "/nowhere", "text/html;q=0", "", "404 Not Found", text},
        {"GET", "/nowhere", "*/*", "", "404 Not Found", text},
        {"POST", "/nowhere", "text/html", "", "404 Not Found", text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target + " / " + c.accept);
        const Response r =
            get(c.target, {{"Accept", c.accept}, {"Accept-Encoding", c.acceptEncoding}}, c.method);
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(header(r, "Content-Type"), c.type);
        // No tag is sent with an error page, so a client has nothing to revalidate it by.
        EXPECT_EQ(header(r, "ETag"), "<none>");
    }
}

// Sends its requests without get(), which would add a local Host in front of the one under test.
TEST_F(PagesTest, HostAndOriginRulesStillGuardThePages) {
    Request req;
    req.method = "GET";
    req.target = req.path = "/";
    req.headers = {{"Host", "evil.example:8080"}};
    EXPECT_EQ(router_.handle(req).status, 403);
    // The Host is local here, so the 403 comes from the foreign Origin. The next request differs
    // in its Origin alone and passes.
    req.headers = {{"Host", "127.0.0.1:8080"}, {"Origin", "http://evil.example"}};
    EXPECT_EQ(router_.handle(req).status, 403);
    req.headers = {{"Host", "127.0.0.1:8080"}, {"Origin", "http://127.0.0.1:8080"}};
    EXPECT_EQ(router_.handle(req).status, 200);
}

TEST(PagesAndApi, SettingsPageAndSettingsApiKeepTheirPaths) {
    // The settings page lives at /preferences because /settings is the API, which a browser's
    // request for a page must still reach.
    api::RouteHandlers handlers;
    // The one handler that is set: its "{}" body shows that the API answered and not a page.
    handlers.getSettings = [](Request&) {
        return Response::text(200, "{}", "application/json; charset=utf-8");
    };
    api::Router router{
        std::move(handlers),
        {"/nonexistent/videos", "/nonexistent/images", "/nonexistent/thumbnails"},
        {},
        kSite};
    auto get = [&](std::string path) {
        Request req;
        req.method = "GET";
        req.target = path;
        req.path = path;
        // Accept is what a browser would send, so the second request shows that /settings goes to
        // the API even for a client that prefers HTML.
        req.headers = {{"Host", "127.0.0.1:8080"}, {"Accept", "text/html,*/*"}};
        return router.handle(req);
    };
    const Response page = get("/preferences");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>preferences</p>");
    const Response settings = get("/settings");
    EXPECT_EQ(settings.status, 200);
    EXPECT_EQ(settings.body, "{}");
}

TEST(PageContentType, ByExtension) {
    using api::pages::pageContentType;
    // The extension is compared without regard to case.
    EXPECT_EQ(pageContentType("a/b.HTML"), "text/html; charset=utf-8");
    EXPECT_EQ(pageContentType("x.woff2"), "font/woff2");
    EXPECT_EQ(pageContentType("site.webmanifest"), "application/manifest+json");
    // The dot belongs to the directory, not to the file name, so there is no extension and the
    // general binary type is used.
    EXPECT_EQ(pageContentType("assets.d/noext"), "application/octet-stream");
}

TEST(EmbeddedPages, CarryTheSiteInEveryForm) {
    // Whatever was built (the pages or the placeholder) has a home page and a not-found page,
    // and every compressed form is smaller than its file.
    const auto files = api::pages::embeddedFiles();
    api::pages::PageServer server(files);
    EXPECT_TRUE(server.has("/"));
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(std::string(f.path));
        EXPECT_EQ(f.hash.size(), 20u);
        // An empty form means that none was stored, so size and signature are checked just where
        // there is one. The two bytes compared are the signature that starts a gzip stream.
        if (!f.gzip.empty()) {
            EXPECT_LT(f.gzip.size(), f.plain.size());
            EXPECT_EQ(f.gzip.substr(0, 2), "\x1f\x8b");
        }
        if (!f.brotli.empty())
            EXPECT_LT(f.brotli.size(), f.plain.size());
    }
    // Goes to the page server directly and not through a router, so no Host header is needed.
    Request req;
    req.method = "GET";
    req.path = "/nowhere";
    req.headers = {{"Accept", "text/html"}};
    EXPECT_TRUE(server.notFoundPage(req).has_value());
}

} // namespace
} // namespace reelvane::apitest
