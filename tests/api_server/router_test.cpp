/*
 * Sends requests to a running server over loopback and checks which handler answers a method and
 * path, and which requests are turned away before a handler runs. The fixture's handlers echo
 * their own name, the id parameter and the key, so a JSON body shows the route taken. SetUp starts
 * a server for each test; a test that needs other handlers calls startServer again, which replaces
 * that server and, without a third argument, passes an empty list of allowed origins.
 */
#include "server_fixture.h"

#include <boost/json.hpp>

namespace reelvane::apitest {
namespace {

namespace json = boost::json;

class RouterTest : public ServerFixture {
protected:
    void SetUp() override {
        // Must come first: startServer builds the router from the folders that the base set-up
        // creates.
        ServerFixture::SetUp();
        // The "configured origin" row of HostAndOriginRules passes because of this entry.
        startServer({}, {}, {"http://localhost:5173"});
    }
};

// One row of the routing table. The status decides how route is read: a handler name at 200, the
// Location at 301 or 307, and not looked at for 404. The id is compared only at 200, where a route
// without an id parameter must echo an empty string.
struct RouteCase {
    std::string method;
    std::string target;
    long status;
    std::string route; // the fake handler that answered, or the Location of a redirect
    std::string id = {};
};

TEST_F(RouterTest, RouteTable) {
    const std::vector<RouteCase> cases = {
        {"POST", "/api/tasks/submit", 200, "submit"},
        {"POST", "/api/tasks/batch", 200, "submitBatch"},
        {"GET", "/api/tasks", 200, "listTasks"},
        {"DELETE", "/api/tasks", 200, "deleteAllTasks"},
        {"GET", "/api/tasks/t-1", 200, "getTask", "t-1"},
        // Not the submit route: a lookup of the task "submit".
        {"GET", "/api/tasks/submit", 200, "getTask", "submit"},
        {"DELETE", "/api/tasks/t-1", 200, "deleteTask", "t-1"},
        {"POST", "/api/tasks/t-1/poll", 200, "triggerPoll", "t-1"},
        {"POST", "/api/tasks/t-1/download", 200, "triggerDownload", "t-1"},
        {"GET", "/api/stats", 200, "stats"},
        {"GET", "/api/providers", 200, "listProviders"},
        {"GET", "/api/providers/config", 200, "getProvidersConfig"},
        // Not a lookup of the task "export.csv".
        {"GET", "/api/tasks/export.csv?status=failed", 200, "exportTasks"},
        {"POST", "/api/tasks/export.csv", 200, "exportTasks"},
        {"GET", "/api/estimates", 200, "estimates"},
        {"POST", "/api/images/upload", 200, "uploadImage"},
        {"POST", "/api/images/rehost", 200, "rehostImage"},
        {"GET", "/settings", 200, "getSettings"},
        {"POST", "/settings", 200, "saveSettings"},
        {"GET", "/settings/configured", 200, "isConfigured"},
        {"GET", "/settings/defaults", 200, "getDefaults"},
        {"POST", "/system/open-folder", 200, "openFolder"},
        // No 405: a method the path does not accept is not found.
        {"PUT", "/api/tasks", 404, ""},
        {"POST", "/healthz", 404, ""},
        {"GET", "/api/tasks/t-1/poll", 404, ""},
        {"GET", "/api/tasks/t-1/x/y", 404, ""},
        {"GET", "/api//tasks", 404, ""},
        {"HEAD", "/settings", 404, ""},
        {"GET", "/nowhere", 404, ""},
        // Trailing-slash redirects: 301 for GET, 307 otherwise; the query is kept.
        {"GET", "/api/tasks/", 301, "/api/tasks"},
        {"GET", "/settings/?a=1", 301, "/settings?a=1"},
        {"POST", "/api/tasks/submit/", 307, "/api/tasks/submit"},
        {"DELETE", "/api/tasks/t-1/", 307, "/api/tasks/t-1"},
        {"GET", "/healthz/", 301, "/healthz"},
        {"GET", "/videos", 301, "/videos/"},
        {"POST", "/nowhere/", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        // A key goes with each row, so that a 401 cannot hide the routing result.
        const Reply r = call(c.method, c.target, {"X-API-Key: k1"});
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
            const auto body = json::parse(r.body).as_object();
            EXPECT_EQ(body.at("route").as_string(), c.route);
            EXPECT_EQ(body.at("id").as_string(), c.id);
            // Paths outside /api/ must echo an empty key although one was sent: "/api/stats" gives
            // "k1", "/settings" gives "".
            EXPECT_EQ(body.at("key").as_string(), c.target.starts_with("/api/") ? "k1" : "");
        } else if (c.status == 404) {
            EXPECT_EQ(r.header("content-type"), "text/plain; charset=utf-8");
            // An answer to HEAD carries no body in HTTP, so the text is expected for the other
            // methods only; the content type above is checked for both.
            EXPECT_EQ(r.body, c.method == "HEAD" ? "" : "404 Not Found");
        } else {
            // The slash belongs to the path, not to the end of the whole target: "/settings/?a=1"
            // must lead to "/settings?a=1". "/videos" goes the other way and gains a slash.
            EXPECT_EQ(r.header("location"), c.route);
        }
    }
}

TEST_F(RouterTest, HealthCheckNeedsNoKey) {
    const Reply r = call("GET", "/healthz");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"status":"ok"})");
    EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
}

// The header is used if it has a value, then the query. An empty value counts as absent in both
// places, so an empty header with "?api_key=q" yields "q". The form "X-API-Key;" is how these rows
// ask the client for a header with an empty value.
TEST_F(RouterTest, AccessKeyRules) {
    struct Case {
        std::string name;
        std::vector<std::string> headers;
        std::string query;
        std::string key; // empty: refused
    };
    const std::vector<Case> cases = {
        {"header", {"X-API-Key: from-header"}, "", "from-header"},
        {"header name in any case", {"x-api-key: lower"}, "", "lower"},
        {"query", {}, "?api_key=from-query", "from-query"},
        {"header wins over query", {"X-API-Key: h"}, "?api_key=q", "h"},
        {"empty header falls back to query", {"X-API-Key;"}, "?api_key=q", "q"},
        {"encoded query value", {}, "?api_key=a%20b", "a b"},
        {"nothing", {}, "", ""},
        {"empty header and empty query", {"X-API-Key;"}, "?api_key=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call("GET", "/api/tasks" + c.query, c.headers);
        // An empty expected key can double as the mark for a refusal because no accepted key is
        // empty.
        if (c.key.empty()) {
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(r.body, R"({"success":false,"error":"需要 API Key"})");
            EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        } else {
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(json::parse(r.body).at("key").as_string(), c.key);
        }
    }
}

// The handlers hold a reference to the local counter while the server lives on until TearDown, so
// no request may still be running when the test body ends.
TEST_F(RouterTest, RefusedKeyNeverReachesTheHandler) {
    int calls = 0;
    auto counting = [&](api::Request&) {
        ++calls;
        return api::Response::message("ran");
    };
    startServer([&](api::RouteHandlers& h) {
        h.listTasks = counting;
        h.rehostImage = counting;
    });
    EXPECT_EQ(call("GET", "/api/tasks").status, 401);
    // The second request is a POST with a body on another route, to show that the refusal does not
    // depend on the method or on a body being sent.
    const Reply rehost = call("POST", "/api/images/rehost", {}, R"({"localUrl":"/images/a.png"})");
    EXPECT_EQ(rehost.status, 401);
    EXPECT_EQ(rehost.body, R"({"success":false,"error":"需要 API Key"})");
    EXPECT_EQ(calls, 0);
}

TEST_F(RouterTest, HostAndOriginRules) {
    // The port is chosen when the server starts, so rows that must match its own address are built
    // at run time. Restarting the server below this line would make them stale.
    const std::string p = std::to_string(port());
    struct Case {
        std::string name;
        std::string method, target;
        std::vector<std::string> headers;
        long status;
        std::string allowOrigin; // expected Access-Control-Allow-Origin, empty for none
    };
    const std::vector<Case> cases = {
        {"no origin", "GET", "/healthz", {}, 200, ""},
        {"same origin", "GET", "/healthz", {"Origin: http://127.0.0.1:" + p}, 200, ""},
        {"host localhost", "GET", "/healthz", {"Host: localhost:" + p}, 200, ""},
        {"host in capitals", "GET", "/healthz", {"Host: LOCALHOST:" + p}, 200, ""},
        {"host ipv6 loopback", "GET", "/healthz", {"Host: [::1]:" + p}, 200, ""},
        {"host without port", "GET", "/healthz", {"Host: localhost"}, 200, ""},
        {"host of another site", "GET", "/healthz", {"Host: evil.example"}, 403, ""},
        {"host posing as loopback", "GET", "/healthz", {"Host: localhost.evil.example"}, 403, ""},
        {"host with a bad port", "GET", "/healthz", {"Host: 127.0.0.1:80x"}, 403, ""},
        {"no host", "GET", "/healthz", {"Host:"}, 403, ""},
        {"rebound name, same origin",
         "GET",
         "/settings",
         {"Host: evil.example:" + p, "Origin: http://evil.example:" + p},
         403,
         ""},
        {"the window", "GET", "/healthz", {"Origin: app://main"}, 200, "app://main"},
        {"own page under the other name",
         "GET",
         "/settings",
         {"Origin: http://localhost:" + p},
         200,
         "http://localhost:" + p},
        {"configured origin",
         "GET",
         "/healthz",
         {"Origin: http://localhost:5173"},
         200,
         "http://localhost:5173"},
        {"foreign site", "GET", "/healthz", {"Origin: http://evil.example"}, 403, ""},
        {"another local port", "GET", "/healthz", {"Origin: http://localhost:9"}, 403, ""},
        {"null origin", "GET", "/healthz", {"Origin: null"}, 403, ""},
        {"foreign site, unknown path", "GET", "/nowhere", {"Origin: http://evil.example"}, 403, ""},
        {"foreign site, key route without key",
         "GET",
         "/api/tasks",
         {"Origin: http://evil.example"},
         403,
         ""},
        {"foreign site, preflight",
         "OPTIONS",
         "/api/tasks",
         {"Origin: http://evil.example"},
         403,
         ""},
        {"foreign site, websocket", "GET", "/ws", {"Origin: http://evil.example"}, 403, ""},
        {"foreign site, static file",
         "GET",
         "/videos/x.mp4",
         {"Origin: http://evil.example"},
         403,
         ""},
        // Allowed cross-origin answers carry the CORS headers whatever their status.
        {"cross-origin call without key",
         "GET",
         "/api/tasks",
         {"Origin: app://main"},
         401,
         "app://main"},
        {"cross-origin unknown path", "GET", "/nowhere", {"Origin: app://main"}, 404, "app://main"},
        {"options without origin is just unknown", "OPTIONS", "/api/tasks", {}, 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reply r = call(c.method, c.target, c.headers);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.header("access-control-allow-origin"), c.allowOrigin);
        // A row without an expected origin covers both refused requests and ones that need no CORS
        // answer; neither may allow credentials.
        if (c.allowOrigin.empty()) {
            EXPECT_FALSE(r.has("access-control-allow-credentials"));
            continue;
        }
        EXPECT_EQ(r.header("access-control-allow-credentials"), "true");
        EXPECT_EQ(r.header("access-control-expose-headers"), "Content-Length");
        // The answer depends on the Origin header, so a cache must not reuse it for a page from
        // another origin.
        EXPECT_EQ(r.header("vary"), "Origin");
    }
}

// An unknown path gets the same 204 as a real one, so a preflight is answered before any route is
// looked up.
TEST_F(RouterTest, PreflightIsAnsweredWithoutKeyOrHandler) {
    int calls = 0;
    startServer([&](api::RouteHandlers& h) {
        h.submit = [&](api::Request&) {
            ++calls;
            return api::Response::message("ran");
        };
    });
    for (const std::string target : {"/api/tasks/submit", "/no/such/path"}) {
        const Reply r =
            call("OPTIONS", target, {"Origin: app://main", "Access-Control-Request-Method: POST"});
        EXPECT_EQ(r.status, 204);
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.header("access-control-allow-origin"), "app://main");
        EXPECT_EQ(r.header("access-control-allow-credentials"), "true");
        EXPECT_EQ(r.header("access-control-allow-methods"), "GET,POST,PUT,PATCH,DELETE,OPTIONS");
        EXPECT_EQ(r.header("access-control-allow-headers"),
                  "Origin,Content-Type,Accept,X-Api-Key,Authorization");
        EXPECT_EQ(r.header("vary"), "Origin");
        EXPECT_FALSE(r.has("access-control-max-age"));
        // HTTP does not allow a Content-Length on a 204 answer.
        EXPECT_FALSE(r.has("content-length"));
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(RouterTest, UnsetHandlersLeaveTheirRoutesOut) {
    startServer([](api::RouteHandlers& h) { h.uploadImage = nullptr; });
    // The key is sent so that the 404 can only come from the route being absent, not from a
    // refused key.
    EXPECT_EQ(call("POST", "/api/images/upload", {"X-API-Key: k"}).status, 404);
    EXPECT_EQ(call("GET", "/ws").status, 404); // no WebSocket handler given
}

} // namespace
} // namespace reelvane::apitest
