/*
 * Tests the HTTP client against small local servers that record each request and can be told to
 * redirect, stall or send a given body. The tests compare what the client sent with what the
 * server saw, and what it returned with what was served. Get and the Post calls turn failures into
 * error texts and may retry, whereas Send hands back any status as it is. Long retry delays serve
 * as a trap in several tests: an unwanted retry would show as lost time or as an extra request.
 */
#include "httputil/client.h"

#include "testsupport/http_server.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <thread>

using namespace reelvane;
using namespace reelvane::httputil;
using namespace std::chrono_literals;
using testutil::HttpReply;
using testutil::HttpRequest;
using testutil::HttpServer;

namespace {

HttpServer echoServer() {
    return HttpServer([](const HttpRequest& r) { return HttpReply::text(200, "ok " + r.target); });
}

// The content type's boundary parameter.
std::string boundaryOf(const std::string& contentType) {
    // Takes everything after the key, so the boundary must be the last parameter. Without one the
    // result is empty.
    const std::string key = "boundary=";
    const auto at = contentType.find(key);
    return at == std::string::npos ? "" : contentType.substr(at + key.size());
}

} // namespace

// Options are applied from left to right and a later one wins: maxRetries is set to 2 and then to
// 5, and 5 stays.
TEST(HttpClient, DefaultsThenOptionsInOrder) {
    const auto d = NewClient().settings();
    EXPECT_EQ(d.timeout, 30s);
    EXPECT_EQ(d.maxRetries, 3);
    EXPECT_EQ(d.retryDelay, 2s);
    const auto c =
        NewClient({WithTimeout(180s), WithMaxRetries(2), WithRetryDelay(3s), WithMaxRetries(5)})
            .settings();
    EXPECT_EQ(c.timeout, 180s);
    EXPECT_EQ(c.maxRetries, 5);
    EXPECT_EQ(c.retryDelay, 3s);
}

TEST(HttpClient, GetSendsOnlyTheGivenHeadersInCanonicalForm) {
    HttpServer server(
        [](const HttpRequest&) { return HttpReply::json(200, R"({"status":"ok"})"); });
    const auto client = NewClient();
    // Names are passed in lower case and must arrive in canonical form. The header with an empty
    // value must be sent too, not dropped.
    const auto body = client.Get({}, server.url("/v1/tasks/abc?x=1"),
                                 {{"authorization", "Bearer k"}, {"x-empty", ""}});
    ASSERT_TRUE(body) << body.error().text;
    EXPECT_EQ(*body, R"({"status":"ok"})");

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 1u);
    const auto& r = reqs[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/v1/tasks/abc?x=1");
    EXPECT_EQ(r.header("Authorization"), "Bearer k");
    EXPECT_TRUE(r.hasHeader("X-Empty"));
    EXPECT_TRUE(r.body.empty());
    // Collects the names in the order received, so the comparison catches a header added silently
    // as well as a changed order.
    std::vector<std::string> names;
    for (const auto& [name, value] : r.headers)
        names.push_back(name);
    // Nothing the caller did not ask for beyond the transport's own Host and User-Agent.
    EXPECT_EQ(names, (std::vector<std::string>{"Host", "User-Agent", "Authorization", "X-Empty"}));
}

TEST(HttpClient, PostJSONSendsCompactJsonWithItsContentType) {
    HttpServer server([](const HttpRequest&) { return HttpReply::json(200, R"({"id":"t1"})"); });
    const auto client = NewClient();
    // A Boost.JSON object keeps its keys in insertion order, so the body can be compared as plain
    // text below.
    boost::json::object body;
    body["prompt"] = "一只猫 \"跳\"";
    body["duration"] = 10;
    body["images"] = boost::json::array{"a", "b"};
    ASSERT_TRUE(client.PostJSON({}, server.url("/v1/videos/generations"), body,
                                {{"Authorization", "Bearer k"}}));
    // The caller's content type replaces the default, even though its name is written in lower
    // case.
    ASSERT_TRUE(client.PostJSON({}, server.url("/other"), body,
                                {{"content-type", "application/json; charset=utf-8"}}));

    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].body, R"({"prompt":"一只猫 \"跳\"","duration":10,"images":["a","b"]})");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    // The length counts bytes, not characters; the Chinese part of the prompt takes three bytes
    // per character in UTF-8.
    EXPECT_EQ(reqs[0].header("Content-Length"), std::to_string(reqs[0].body.size()));
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer k");
    // With an Expect header the client could wait for the server's go-ahead before it sends the
    // body.
    EXPECT_FALSE(reqs[0].hasHeader("Expect"));
    EXPECT_EQ(reqs[1].header("Content-Type"), "application/json; charset=utf-8");
}

TEST(HttpClient, PostMultipartSendsFieldsAndFilesUnderItsBoundary) {
    HttpServer server([](const HttpRequest&) { return HttpReply::json(200, R"({"id":"z1"})"); });
    const auto client = NewClient();
    const std::vector<FormField> fields = {{"model", "sora-2"}, {"prompt", "海边 日落"}};
    // The length is given because the data ends in a zero byte, which a constructor taking just
    // the literal would cut off. The escape and PNG make four bytes, the zero the fifth.
    const std::string png("\x89PNG\0", 5);
    const std::vector<FormFile> files = {{"file", "a.png", "", png}};
    const auto body = client.PostMultipart({}, server.url("/v1/videos"), fields,
                                           {{"Authorization", "Bearer z"}}, files);
    ASSERT_TRUE(body) << body.error().text;
    EXPECT_EQ(*body, R"({"id":"z1"})");

    const auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.header("Authorization"), "Bearer z");
    const auto contentType = r.header("Content-Type");
    const auto boundary = boundaryOf(contentType);
    EXPECT_EQ(contentType, "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(boundary.size(), 60u);
    // The boundary is not known beforehand, so it is read from the request and the expected body
    // is built again with it. This checks that both carry the same boundary; buildMultipart itself
    // is not tested by it.
    const auto want = buildMultipart(fields, files, boundary);
    ASSERT_TRUE(want);
    EXPECT_EQ(r.body, want->body);
}

// The default answer echoes method, target and body, so one string shows what the redirected
// request looked like.
TEST(HttpClient, FollowsRedirectsLikeABrowser) {
    HttpServer server([](const HttpRequest& r) {
        if (r.target == "/old")
            return HttpReply::redirect(302, "/new");
        if (r.target == "/post-302")
            return HttpReply::redirect(302, "/landing");
        if (r.target == "/post-307")
            return HttpReply::redirect(307, "/landing");
        if (r.target == "/loop")
            return HttpReply::redirect(301, "/loop");
        return HttpReply::text(200, r.method + " " + r.target + " " + r.body);
    });
    // No retries, so the endless redirect is followed through one attempt only.
    const auto client = NewClient({WithMaxRetries(0)});

    EXPECT_EQ(client.Get({}, server.url("/old")).value_or("?"), "GET /new ");
    // After a 302 a POST becomes a GET without its body, while a 307 must repeat the method and
    // the body, here the JSON value 1.
    EXPECT_EQ(client.PostJSON({}, server.url("/post-302"), boost::json::value(1)).value_or("?"),
              "GET /landing ");
    EXPECT_EQ(client.PostJSON({}, server.url("/post-307"), boost::json::value(1)).value_or("?"),
              "POST /landing 1");

    // A redirect to itself has to end in an error instead of running on. Even with zero retries
    // the text begins with the message about exhausted attempts.
    const auto loop = client.Get({}, server.url("/loop"));
    ASSERT_FALSE(loop);
    EXPECT_NE(loop.error().text.find("超过最大重试次数: GET " + server.url("/loop") + ": "),
              std::string::npos)
        << loop.error().text;
}

// A server must not be able to steer the client to a local file through a redirect.
TEST(HttpClient, RedirectToAnotherSchemeIsRefused) {
    HttpServer server(
        [](const HttpRequest&) { return HttpReply::redirect(302, "file:///etc/passwd"); });
    const auto r = NewClient({WithMaxRetries(0)}).Get({}, server.url("/x"));
    ASSERT_FALSE(r);
    // The error must not carry any of the file's content either; root: is how such a file usually
    // begins.
    EXPECT_EQ(r.error().text.find("root:"), std::string::npos);
}

TEST(HttpClient, RequestsThatCannotBeBuiltFailBeforeSending) {
    HttpServer server([](const HttpRequest&) { return HttpReply::text(200, "ok"); });
    // With a 10 s retry delay a single retry would break the 5 s limit checked at the end.
    const auto client = NewClient({WithRetryDelay(10s)});
    const auto started = std::chrono::steady_clock::now();

    // The space makes the host invalid. The error text may name the problem but must not repeat
    // the key from the query, since such texts can end up in logs.
    const auto malformed = client.Get({}, "http://exa mple.com/?key=SECRET");
    ASSERT_FALSE(malformed);
    EXPECT_TRUE(malformed.error().text.starts_with("无效的请求地址")) << malformed.error().text;
    EXPECT_EQ(malformed.error().text.find("SECRET"), std::string::npos);

    const auto scheme = client.Get({}, "ftp://127.0.0.1/file");
    ASSERT_FALSE(scheme);
    EXPECT_EQ(scheme.error().text, "不支持的协议: ftp");

    EXPECT_FALSE(client.Get({}, "no-scheme.example/x"));
    // A line break inside a value would start a second header on the wire, so the request is
    // refused. The next check does the same for a space inside the method name.
    EXPECT_FALSE(client.Get({}, server.url("/x"), {{"Authorization", "Bearer a\r\nX-Evil: 1"}}));
    EXPECT_FALSE(client.Do({}, Request{"GE T", server.url("/x"), {}, {}}));

    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "no retry pauses";
    // The refused requests that point to this server must not have reached it.
    EXPECT_EQ(server.requestCount(), 0u);
}

// One path never answers, the other sends its headers and 1000 of 4096 bytes. The second shows
// that the limit is not restarted or lifted once data has begun to arrive.
TEST(HttpClient, TimeLimitCoversTheWholeExchange) {
    HttpServer server([](const HttpRequest& r) {
        HttpReply reply = HttpReply::text(200, std::string(4096, 'x'));
        if (r.target == "/silent")
            reply.stall = true;
        else
            reply.stallAfterBytes = 1000; // headers and a little of the body, then nothing
        return reply;
    });
    const auto client = NewClient({WithTimeout(300ms), WithMaxRetries(0)});
    for (const char* path : {"/silent", "/half"}) {
        const auto started = std::chrono::steady_clock::now();
        const auto r = client.Get({}, server.url(path));
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(r) << path;
        EXPECT_TRUE(r.error().text.starts_with("超过最大重试次数: GET " + server.url(path) + ": "))
            << r.error().text;
        // The lower bound shows that the call waited for its limit instead of failing early for
        // another reason; 50 ms are allowed for timer tolerance.
        EXPECT_GE(took, 250ms) << path;
        EXPECT_LT(took, 5s) << path;
    }
}

TEST(HttpClient, BodiesBeyondTheMemoryLimitFailAtOnce) {
    HttpServer server(
        [](const HttpRequest&) { return HttpReply::text(200, std::string(5000, 'x')); });
    // 5000 bytes against a limit of 4096. Another attempt would bring the same body, so the
    // failure must come at once, without the 10 s delay and with one request in all.
    const auto client = NewClient({WithMaxBodyBytes(4096), WithRetryDelay(10s)});
    const auto r = client.Get({}, server.url("/big"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "响应内容超过 4096 字节的上限");
    EXPECT_EQ(server.requestCount(), 1u);

    // The limit is inclusive: a body of exactly 5000 bytes passes.
    const auto exact = NewClient({WithMaxBodyBytes(5000)}).Get({}, server.url("/big"));
    ASSERT_TRUE(exact) << exact.error().text;
    EXPECT_EQ(exact->size(), 5000u);
}

TEST(HttpClient, ResponseBodiesArePassedOnByteForByte) {
    // Holds each byte value once, including zero and line breaks, so any text conversion or cut at
    // a zero byte would show.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += char(i);
    HttpServer server([&](const HttpRequest& r) {
        HttpReply reply = HttpReply::text(200, binary, "application/octet-stream");
        if (r.target == "/chunked") {
            // Held by a shared pointer so that copies of the generator count down together. It
            // starts at 3 for each request: three blocks are sent, then the empty string ends the
            // body.
            auto left = std::make_shared<int>(3);
            reply.bodyGenerator = [left, binary] { return (*left)-- > 0 ? binary : std::string(); };
        }
        return reply;
    });
    const auto client = NewClient();
    EXPECT_EQ(client.Get({}, server.url("/raw")).value_or("?"), binary);
    EXPECT_EQ(client.Get({}, server.url("/chunked")).value_or("?"), binary + binary + binary);
}

// Send reports 404 and 503 as ordinary results; an error is left for requests that get no answer.
// Callers must therefore look at the status themselves.
TEST(HttpClient, SendGivesStatusAndBodyWithoutRetrying) {
    HttpServer server([](const HttpRequest& r) {
        return HttpReply::text(r.target == "/missing" ? 404 : 503, "body of " + r.target);
    });
    const auto client = NewClient({WithRetryDelay(10s)});
    for (const auto& [path, status] : {std::pair{"/missing", 404L}, std::pair{"/busy", 503L}}) {
        const auto r = client.Send({}, Request{"POST", server.url(path), {}, "payload"});
        ASSERT_TRUE(r) << r.error().text;
        EXPECT_EQ(r->status, status);
        EXPECT_EQ(r->body, std::string("body of ") + path);
    }
    // One request per path, so the 503 was not retried.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST(HttpClient, KeepsConnectionsAliveBetweenCalls) {
    auto server = echoServer();
    const auto client = NewClient();
    // One call after the other, each reading its answer in full, so the same connection can serve
    // all five.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(client.Get({}, server.url("/k")));
    EXPECT_EQ(server.requestCount(), 5u);
    EXPECT_EQ(server.connectionCount(), 1u);
}

// One client is shared by eight threads without any lock in the test. Each path is unique, so an
// answer handed to the wrong thread would not match and would lower the count.
TEST(HttpClient, ServesManyThreadsAtOnce) {
    auto server = echoServer();
    const auto client = NewClient();
    constexpr int threads = 8, calls = 25;
    std::atomic<int> good{0};
    {
        // The jthreads join at the end of this block, so the counter is final when it is read
        // below.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                // The thread number is captured by value, because the loop variable moves on while
                // the threads run.
                for (int i = 0; i < calls; ++i) {
                    const auto path = "/t" + std::to_string(t) + "/" + std::to_string(i);
                    if (client.Get({}, server.url(path)).value_or("") == "ok " + path)
                        ++good;
                }
            });
    }
    EXPECT_EQ(good.load(), threads * calls);
    // At most one connection per thread for 8 * 25 = 200 requests.
    EXPECT_LE(server.connectionCount(), std::size_t(threads)) << "connections are reused";
}
