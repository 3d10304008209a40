/*
 * Tests when Client repeats a request, how long it waits, what error it finally returns and how a
 * stop token cuts it short. Most tests use a scripted server that numbers its answers, so a body
 * such as "answer 3" tells which attempt the result came from, and the server's request log gives
 * the count and timing. Server errors and transport failures are retried, while other statuses end
 * the call on the first answer. A stop ends the call with a Cancelled error, whether it comes
 * before sending, during a transfer or in a pause.
 */
#include "httputil/client.h"

#include "testsupport/http_server.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace reelvane;
using namespace reelvane::httputil;
using namespace std::chrono_literals;
using testutil::HttpReply;
using testutil::HttpRequest;
using testutil::HttpServer;

namespace {

constexpr auto base = 150ms;

// Answers with the statuses in turn (the last one for ever), each body naming its attempt.
HttpServer scripted(std::vector<int> statuses) {
    // Shared because the handler outlives this function and an atomic can't be copied; atomic
    // because requests may be handled on other threads.
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    return HttpServer([statuses, next](const HttpRequest&) {
        const auto i = next->fetch_add(1);
        // Clamping the index repeats the last status: with {503, 200}, the third request has i = 2
        // and uses index 1. The list must not be empty, or size() - 1 would wrap around.
        const int status = statuses[std::min(i, statuses.size() - 1)];
        return HttpReply::text(status, "answer " + std::to_string(i + 1));
    });
}

// n requests give n - 1 gaps, measured by when the server received them, so each gap includes the
// time of the answer as well as the pause.
std::vector<std::chrono::milliseconds> gaps(const std::vector<HttpRequest>& reqs) {
    std::vector<std::chrono::milliseconds> out;
    for (std::size_t i = 1; i < reqs.size(); ++i)
        out.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
            reqs[i].receivedAt - reqs[i - 1].receivedAt));
    return out;
}

// A free loopback port with nothing listening on it.
std::string closedPortUrl(const std::string& path) {
    HttpServer probe([](const HttpRequest&) { return HttpReply{}; });
    const auto url = probe.url(path);
    // Stopping the server frees the port it had been given, so a connection to this URL is refused
    // at once instead of timing out.
    probe.stop();
    return url;
}

} // namespace

TEST(HttpRetry, ServerErrorsAreRetriedWithGrowingPauses) {
    auto server = scripted({503, 502, 500, 200});
    const auto body = NewClient({WithRetryDelay(base)}).Get({}, server.url("/q"));
    ASSERT_TRUE(body) << body.error().text;
    EXPECT_EQ(*body, "answer 4");

    const auto g = gaps(server.requests());
    ASSERT_EQ(g.size(), 3u);
    for (std::size_t i = 0; i < g.size(); ++i) {
        // The pause grows linearly: 150, 300 and 450 ms before the second, third and fourth
        // attempts. The lower bound allows 20 ms for timing differences, and the upper one is
        // loose for busy machines.
        const auto want = base * int(i + 1);
        EXPECT_GE(g[i], want - 20ms) << "pause " << i + 1;
        EXPECT_LT(g[i], want + 1s) << "pause " << i + 1;
    }
}

TEST(HttpRetry, FinalErrorWrapsTheLastAnswer) {
    auto server = scripted({500});
    const auto r = NewClient({WithRetryDelay(10ms)}).Get({}, server.url("/q"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "超过最大重试次数: HTTP 500: answer 4");
    // With no WithMaxRetries, the default is three retries, so four requests in all.
    EXPECT_EQ(server.requestCount(), 4u);

    auto twice = scripted({502});
    // The setting counts retries and not attempts: 1 means two requests.
    const auto r2 = NewClient({WithMaxRetries(1), WithRetryDelay(10ms)}).Get({}, twice.url("/q"));
    ASSERT_FALSE(r2);
    EXPECT_EQ(r2.error().text, "超过最大重试次数: HTTP 502: answer 2");
    EXPECT_EQ(twice.requestCount(), 2u);
}

TEST(HttpRetry, StatusRuleTable) {
    struct Case {
        int status;
        bool ok;
        std::size_t attempts;
        std::string error;
    };
    // The rows sit on both sides of the limits: 499 fails at once, while 500 and 599 use up all
    // three attempts. Only errors that exhausted the retries get the prefix. 304 counts as
    // success, and 429 is not retried here.
    const Case cases[] = {
        {200, true, 1, ""},
        {201, true, 1, ""},
        {204, true, 1, ""},
        {304, true, 1, ""},
        {400, false, 1, "HTTP 400: answer 1"},
        {401, false, 1, "HTTP 401: answer 1"},
        {404, false, 1, "HTTP 404: answer 1"},
        {429, false, 1, "HTTP 429: answer 1"},
        {499, false, 1, "HTTP 499: answer 1"},
        {500, false, 3, "超过最大重试次数: HTTP 500: answer 3"},
        {599, false, 3, "超过最大重试次数: HTTP 599: answer 3"},
    };
    const auto client = NewClient({WithMaxRetries(2), WithRetryDelay(5ms)});
    for (const auto& c : cases) {
        auto server = scripted({c.status});
        const auto r = client.Get({}, server.url("/s"));
        EXPECT_EQ(bool(r), c.ok) << c.status;
        // HTTP allows no body with 204 and 304, so the text the script supplies for them never
        // reaches the caller.
        if (!r)
            EXPECT_EQ(r.error().text, c.error) << c.status;
        else if (c.status == 204 || c.status == 304)
            EXPECT_EQ(*r, "") << c.status;
        else
            EXPECT_EQ(*r, "answer 1") << c.status;
        EXPECT_EQ(server.requestCount(), c.attempts) << c.status;
    }
}

TEST(HttpRetry, PostBodyIsSentInFullOnEveryAttempt) {
    auto server = scripted({500, 500, 200});
    std::string big(200 * 1024, 'p');
    // The value is a JSON string, so the body sent is the 204800 characters plus two quotes. A
    // retry that went on from where the last one stopped reading would send less.
    const auto r = NewClient({WithRetryDelay(5ms)})
                       .PostJSON({}, server.url("/submit"), boost::json::value(big));
    ASSERT_TRUE(r) << r.error().text;
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 3u);
    for (const auto& req : reqs)
        EXPECT_EQ(req.body, "\"" + big + "\"");
}

TEST(HttpRetry, TransportFailuresAreRetriedAndNamedWithoutTheQuery) {
    HttpServer hangUp([](const HttpRequest&) {
        HttpReply r;
        // The connection closes with no answer, so the failure has no status and must be described
        // by method and URL.
        r.closeAtOnce = true;
        return r;
    });
    const auto client = NewClient({WithMaxRetries(2), WithRetryDelay(5ms)});
    const auto r = client.Get({}, hangUp.url("/v1beta/models/m:generateContent?key=SECRET"));
    ASSERT_FALSE(r);
    EXPECT_EQ(hangUp.requestCount(), 3u);
    EXPECT_TRUE(r.error().text.starts_with("超过最大重试次数: GET " +
                                           hangUp.url("/v1beta/models/m:generateContent") + ": "))
        << r.error().text;
    // The query may carry an API key, and error texts can end up in logs, so everything from the
    // question mark on is left out.
    EXPECT_EQ(r.error().text.find("SECRET"), std::string::npos);

    // Covers a connection that is never made, and shows that POST is retried and shortened in the
    // same way as GET.
    const auto url = closedPortUrl("/x?key=SECRET");
    const auto refused = client.PostJSON({}, url, boost::json::object{});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text.starts_with("超过最大重试次数: POST " +
                                                 url.substr(0, url.find('?')) + ": "))
        << refused.error().text;
    EXPECT_EQ(refused.error().text.find("SECRET"), std::string::npos);
}

TEST(HttpRetry, AStopDuringAPauseEndsTheCallAtOnce) {
    auto server = scripted({500});
    // The pause is far longer than the limits below, so the call can finish in time only if the
    // stop interrupts the wait.
    const auto client = NewClient({WithRetryDelay(30s)});
    std::stop_source stop;
    auto call = std::async(std::launch::async,
                           [&] { return client.Get(stop.get_token(), server.url("/q")); });
    ASSERT_TRUE(server.waitForRequests(1, 5s));
    std::this_thread::sleep_for(50ms); // let the first answer arrive and the pause begin
    const auto stoppedAt = std::chrono::steady_clock::now();
    stop.request_stop();
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 1s);
    const auto r = call.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Error::Kind::Cancelled);
    EXPECT_EQ(r.error().text, cancelledError().text);
    // The stop ends the call itself and not just the pause: no second request follows.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HttpRetry, AStopDuringATransferEndsTheCallAtOnce) {
    HttpServer server([](const HttpRequest& r) {
        HttpReply reply = HttpReply::text(200, std::string(100000, 'x'));
        // "/silent" stops the client while it waits for any answer, "/body" after 10000 of 100000
        // bytes have been sent. Timeout and retry pause are both much longer than the test waits.
        if (r.target == "/silent")
            reply.stall = true;
        else
            reply.stallAfterBytes = 10000;
        return reply;
    });
    const auto client = NewClient({WithTimeout(60s), WithRetryDelay(30s)});
    for (const char* path : {"/silent", "/body"}) {
        std::stop_source stop;
        // Both paths share one server, so requests are counted from this starting value.
        const auto before = server.requestCount();
        auto call = std::async(std::launch::async,
                               [&] { return client.Get(stop.get_token(), server.url(path)); });
        ASSERT_TRUE(server.waitForRequests(before + 1, 5s));
        // The server has seen the request, but the client may not yet be waiting or reading; the
        // short sleep lets it get there.
        std::this_thread::sleep_for(100ms);
        const auto stoppedAt = std::chrono::steady_clock::now();
        stop.request_stop();
        ASSERT_EQ(call.wait_for(5s), std::future_status::ready) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 500ms) << path;
        const auto r = call.get();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind, Error::Kind::Cancelled) << path;
        EXPECT_EQ(server.requestCount(), before + 1) << path << ": no retry after a stop";
    }
}

TEST(HttpRetry, AStoppedTokenSendsNothing) {
    auto server = scripted({200});
    std::stop_source stop;
    // The stop comes before the call, so the token must be checked before the first attempt and
    // not only between attempts.
    stop.request_stop();
    const auto r = NewClient().Get(stop.get_token(), server.url("/q"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Error::Kind::Cancelled);
    EXPECT_EQ(server.requestCount(), 0u);
}
