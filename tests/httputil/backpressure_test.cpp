/*
 * Checks how the HTTP client holds back when a server is busy: it follows Retry-After on 429 and
 * 503 answers, and a HostLimiter bounds the requests in flight to one origin. Each test scripts a
 * local server whose handler decides the reply, often from a counter that lets the first request
 * fail and later ones succeed. Long pauses go to a PauseLog that records them and returns at once,
 * while the tests about real waiting and about slots run against the clock. The server's own
 * record of requests then shows how many got through and when they arrived.
 */
#include "httputil/client.h"

#include "testsupport/http_server.h"

#include <gtest/gtest.h>

#include <ctime>
#include <future>
#include <mutex>
#include <thread>

using namespace reelvane;
using namespace reelvane::httputil;
using namespace std::chrono_literals;
using testutil::HttpReply;
using testutil::HttpRequest;
using testutil::HttpServer;

namespace {

std::string httpDate(std::chrono::system_clock::time_point when) {
    // A time_t holds whole seconds, so a date made from now + 30s can lie a fraction of a second
    // off; the date case below therefore accepts 29 to 31 s.
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    // The server handler calls this on its own thread, and gmtime_r fills a local struct where
    // gmtime would share a static one.
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

// Records the pauses the client asks for instead of sleeping through them.
struct PauseLog {
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> pauses;

    // The option keeps a pointer to this log, so the log has to outlive each client built with it.
    // Returning true lets the client carry on with its next attempt.
    ClientOption option() {
        return WithPause([this](std::stop_token, std::chrono::milliseconds d) {
            std::lock_guard lock(mutex);
            pauses.push_back(d);
            return true;
        });
    }
};

} // namespace

TEST(HttpBackPressure, RetryAfterSetsThePauseWithinTheAttempts) {
    struct Case {
        const char* name;
        int status;
        // A function rather than a string, so that dates relative to now are worked out when the
        // reply is built, not when the table is.
        std::function<std::string()> retryAfter;
        std::chrono::milliseconds wantMin, wantMax; // the pause before the second attempt
    };
    // Readable values are cut to 120 s, so 600 becomes 120. Numbers too large for 64 bits still
    // count as very long waits and meet the same cap; they do not fall back to the usual back-off
    // as unreadable text does.
    const Case cases[] = {
        {"429 with seconds", 429, [] { return std::string("1"); }, 1s, 1s},
        {"503 with a date", 503, [] { return httpDate(std::chrono::system_clock::now() + 30s); },
         29s, 31s},
        {"a date in the past", 429, [] { return httpDate(std::chrono::system_clock::now() - 1h); },
         0s, 0s},
        {"capped", 429, [] { return std::string("600"); }, 120s, 120s},
        {"the largest number", 429, [] { return std::string("9223372036854775807"); }, 120s, 120s},
        {"beyond any number", 503, [] { return std::string("99999999999999999999999"); }, 120s,
         120s},
        {"the year 9999", 429, [] { return std::string("Fri, 31 Dec 9999 23:59:59 GMT"); }, 120s,
         120s},
        // Unreadable values get the usual back-off (2 s before the second attempt).
        {"negative", 429, [] { return std::string("-5"); }, 2s, 2s},
        {"not a number", 503, [] { return std::string("soon"); }, 2s, 2s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> n{0};
        HttpServer server([&](const HttpRequest&) {
            if (n++ > 0)
                return HttpReply::text(200, "done");
            HttpReply r = HttpReply::text(c.status, "slow down");
            r.headers.emplace_back("Retry-After", c.retryAfter());
            return r;
        });
        PauseLog log;
        const auto body = NewClient({log.option()}).Get({}, server.url("/q"));
        ASSERT_TRUE(body) << body.error().text;
        EXPECT_EQ(*body, "done");
        // Exactly one pause means the second attempt followed the first directly, with no back-off
        // added to the Retry-After wait.
        ASSERT_EQ(log.pauses.size(), 1u);
        EXPECT_GE(log.pauses[0], c.wantMin);
        EXPECT_LE(log.pauses[0], c.wantMax);
    }
}

TEST(HttpBackPressure, RateLimitsCountAsAttemptsAndNeedTheHeader) {
    HttpServer limited([](const HttpRequest&) {
        HttpReply r = HttpReply::text(429, "busy");
        r.headers.emplace_back("Retry-After", "2");
        return r;
    });
    PauseLog log;
    // Two retries make three attempts. The pauses lie between them, so there are two of 2 s each
    // and none after the last answer.
    const auto r = NewClient({log.option(), WithMaxRetries(2)}).Get({}, limited.url("/q"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "超过最大重试次数: HTTP 429: busy");
    EXPECT_EQ(limited.requestCount(), 3u);
    EXPECT_EQ(log.pauses, (std::vector<std::chrono::milliseconds>{2s, 2s}));

    // Without Retry-After a 429 still fails at once.
    HttpServer plain([](const HttpRequest&) { return HttpReply::text(429, "busy"); });
    const auto once = NewClient({log.option()}).Get({}, plain.url("/q"));
    ASSERT_FALSE(once);
    EXPECT_EQ(once.error().text, "HTTP 429: busy");
    EXPECT_EQ(plain.requestCount(), 1u);
}

TEST(HttpBackPressure, RetryAfterIsReallyWaitedFor) {
    std::atomic<int> n{0};
    HttpServer server([&](const HttpRequest&) {
        if (n++ > 0)
            return HttpReply::text(200, "done");
        HttpReply r = HttpReply::text(429, "busy");
        r.headers.emplace_back("Retry-After", "1");
        return r;
    });
    // No PauseLog here: the client really sleeps. The ordinary delay is set to 1 ms so that a gap
    // of a second can only come from the header.
    ASSERT_TRUE(NewClient({WithRetryDelay(1ms)}).Get({}, server.url("/q")));
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_GE(reqs[1].receivedAt - reqs[0].receivedAt, 1s);
}

TEST(HttpBackPressure, NoMoreThanTheCapInFlightPerOrigin) {
    constexpr int cap = 3;
    constexpr int calls = 12;
    constexpr auto held = 150ms;
    HttpServer server([&](const HttpRequest&) {
        HttpReply r = HttpReply::text(200, "ok");
        r.delay = held;
        return r;
    });
    // The cap is passed as a function, and the limiter is shared with the test so that its count
    // can be read after the calls.
    auto limiter = std::make_shared<HostLimiter>([] { return cap; });
    const Client client({WithHostLimiter(limiter)});

    std::vector<std::future<Result<std::string>>> results;
    for (int i = 0; i < calls; ++i)
        results.push_back(
            std::async(std::launch::async, [&] { return client.Get({}, server.url("/q")); }));
    for (auto& r : results)
        ASSERT_TRUE(r.get());

    // An answer leaves the server `held` after its request arrived, and the next request can
    // only be sent once an answer came back: so requests whose arrivals lie less than `held`
    // apart were in flight together.
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), std::size_t(calls));
    // For each arrival, counts the requests that came in up to `held` before it, itself included.
    // With arrivals at 0, 10, 20 and 155 ms, the one at 20 counts three, and the one at 155 also
    // three, because the first ended at 150.
    int most = 0;
    for (const auto& a : reqs) {
        int together = 0;
        for (const auto& b : reqs)
            together += b.receivedAt <= a.receivedAt && a.receivedAt < b.receivedAt + held;
        most = std::max(most, together);
    }
    EXPECT_LE(most, cap);
    EXPECT_GE(most, 2) << "the requests never overlapped, so the test proves nothing";
    // Every slot has to be given back once its call is over, or the origin would slowly run out of
    // them.
    EXPECT_EQ(limiter->inFlight(originOf(server.url())), 0);
}

TEST(HttpBackPressure, WaitingForASlotEndsWithTheStopToken) {
    HttpServer server([](const HttpRequest&) {
        HttpReply r = HttpReply::text(200, "ok");
        r.delay = 2s;
        return r;
    });
    auto limiter = std::make_shared<HostLimiter>([] { return 1; });
    const Client client({WithHostLimiter(limiter)});
    auto busy = std::async(std::launch::async, [&] { return client.Get({}, server.url("/a")); });
    // Waits until /a has reached the server and so holds the only slot; otherwise /b might take it
    // first.
    ASSERT_TRUE(server.waitForRequests(1, 5s));

    std::stop_source stop;
    auto waiting = std::async(std::launch::async,
                              [&] { return client.Get(stop.get_token(), server.url("/b")); });
    // Still unfinished after 200 ms, so /b is queued for the slot when the stop is requested.
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    stop.request_stop();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready);
    const auto r = waiting.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, Error::Kind::Cancelled);
    // Only /a arrived: the cancelled call ended while waiting and never sent its request.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(busy.get());
}

TEST(HttpBackPressure, OriginsAreComparedByHostAndPort) {
    // The path and query are dropped, scheme and host are lowercased, and the default port is
    // filled in, so different spellings of one server share a single limit.
    EXPECT_EQ(originOf("http://127.0.0.1:8080/m/v1/x?key=1"), "http://127.0.0.1:8080");
    EXPECT_EQ(originOf("HTTPS://Gateway.Example.com/z"), "https://gateway.example.com:443");
    EXPECT_NE(originOf("http://a.test:1/"), originOf("http://a.test:2/"));
}

TEST(HttpBackPressure, RetryAfterHoldsTheWholeOriginOnTheLimiter) {
    std::atomic<int> n{0};
    HttpServer server([&](const HttpRequest&) {
        if (n++ > 0)
            return HttpReply::text(200, "done");
        HttpReply r = HttpReply::text(503, "busy");
        r.headers.emplace_back("Retry-After", "30");
        return r;
    });
    auto limiter = std::make_shared<HostLimiter>([] { return 4; });
    PauseLog log;
    ASSERT_TRUE(NewClient({log.option(), WithHostLimiter(limiter)}).Get({}, server.url("/q")));
    // The recorded pause was not slept through, so nearly all of the 30 s is still left. Another
    // path is asked about on purpose, since the hold belongs to the origin and not to the URL.
    const auto held = limiter->heldFor(originOf(server.url("/other")));
    EXPECT_GT(held, 29s);
    EXPECT_LE(held, 30s);
    EXPECT_EQ(limiter->heldFor("http://127.0.0.1:1"), 0ms);
    // A shorter hold never cuts the longer one short.
    limiter->hold(originOf(server.url("/q")), 1s);
    // The 1 s hold set just above would end sooner than the one in force, so the later end is
    // kept.
    EXPECT_GT(limiter->heldFor(originOf(server.url("/q"))), 29s);
}
