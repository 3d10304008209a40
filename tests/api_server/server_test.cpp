/*
 * Runs the HTTP server on a real port and checks what cannot be seen by calling a router: limits,
 * malformed input, keep-alive, streaming, disconnects and shutdown. Each test starts the server
 * with handlers of its own, then talks to it through an ordinary client call or through a raw
 * connection when the exact bytes or the moment of closing matter. Handlers run on server threads,
 * so they report to the test through atomics, promises and a gate. Several tests first wait until
 * a handler has been entered, because the event under test means something only from then on.
 */
#include "server_fixture.h"

#include "support/logger.h"

#include <boost/json.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

namespace reelvane::apitest {
namespace {

using namespace std::chrono_literals;

// Lets a test hold handlers inside their call until it opens the gate.
class Gate {
public:
    // Wakes all waiting handlers at once. The gate stays open, so a later wait() returns
    // immediately.
    void open() {
        std::lock_guard lock(mu_);
        open_ = true;
        cv_.notify_all();
    }
    // False when `limit` passed first.
    bool wait(std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(mu_);
        // The condition covers both an early open() and a wake-up without cause.
        return cv_.wait_for(lock, limit, [this] { return open_; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
};

class ServerTest : public ServerFixture {};

// The limit is inclusive: 33554432 bytes reach the handler, one more gives 413. The handler
// records the size it saw, so a count still at 0 shows that it was not run.
TEST_F(ServerTest, BodyLimit) {
    std::atomic<std::size_t> seen{0};
    startServer([&](api::RouteHandlers& h) {
        h.submit = [&](api::Request& req) {
            seen = req.body.size();
            return api::Response::message("ok");
        };
    });
    const std::size_t limit = 32 * 1024 * 1024;
    const Reply atLimit =
        call("POST", "/api/tasks/submit", {"X-API-Key: k"}, std::string(limit, 'x'));
    EXPECT_EQ(atLimit.status, 200);
    EXPECT_EQ(seen.load(), limit);

    // Cleared so that the value left by the accepted request cannot hide a handler call in the
    // checks that follow.
    seen = 0;
    const Reply over =
        call("POST", "/api/tasks/submit", {"X-API-Key: k"}, std::string(limit + 1, 'x'));
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.body, R"({"success":false,"error":"请求体过大"})");
    EXPECT_EQ(seen.load(), 0u);

    // A client that announces a huge body gets the answer without sending it.
    RawConnection c(port());
    // Only the head is sent. The server has to decide from the announced length, and it closes
    // because the body it will not read would otherwise be taken for the next request.
    ASSERT_TRUE(c.send("POST /api/tasks/submit HTTP/1.1\r\nHost: localhost\r\nX-API-Key: k\r\n"
                       "Content-Length: 10000000000\r\n\r\n"));
    const std::string answer = c.readAnswer();
    EXPECT_EQ(statusOf(answer), 413);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(c.closedByPeer(5s));

    // Chunked bodies are held to the same limit.
    RawConnection chunked(port());
    ASSERT_TRUE(
        chunked.send("POST /api/tasks/submit HTTP/1.1\r\nHost: localhost\r\nX-API-Key: k\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n"));
    // Chunk sizes are hexadecimal: 100000 is 1048576 bytes, or 1 MiB. The 33 pieces sent below
    // therefore pass the 32 MiB limit by one.
    const std::string piece = std::string("100000\r\n") + std::string(0x100000, 'y') + "\r\n";
    // Sending may fail before the last piece if the server has already closed, which just ends the
    // loop. No final chunk is sent, so the refusal has to come while the body is still arriving.
    for (int i = 0; i < 33 && chunked.send(piece); ++i) {
    }
    EXPECT_EQ(statusOf(chunked.readAnswer()), 413);
    EXPECT_EQ(seen.load(), 0u);
}

// Each case uses a raw connection of its own, because an ordinary client may not send such bytes
// and a refused connection need not be usable afterwards. Two Host headers give 400 in either
// order, so neither of them is picked as the real one.
TEST_F(ServerTest, MalformedRequestsAreRefused) {
    startServer();
    struct Case {
        std::string name;
        std::string request;
        int status;
    };
    const std::vector<Case> cases = {
        {"oversized headers",
         "GET /healthz HTTP/1.1\r\nHost: localhost\r\nX-Big: " + std::string(70 * 1024, 'a') +
             "\r\n\r\n",
         431},
        {"garbage request line", "HELLO\r\n\r\n", 400},
        {"bad version", "GET /healthz HTTP/9\r\nHost: localhost\r\n\r\n", 400},
        {"bad content length",
         "POST /settings HTTP/1.1\r\nHost: localhost\r\nContent-Length: x\r\n\r\n", 400},
        {"absolute-form target", "GET http://localhost/healthz HTTP/1.1\r\nHost: localhost\r\n\r\n",
         400},
        {"bad escape in path", "GET /videos/%zz HTTP/1.1\r\nHost: localhost\r\n\r\n", 400},
        {"two hosts", "GET /healthz HTTP/1.1\r\nHost: localhost\r\nHost: evil.example\r\n\r\n",
         400},
        {"two hosts on a route",
         "GET /settings HTTP/1.1\r\nHost: evil.example\r\nHost: localhost\r\n\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn(port());
        ASSERT_TRUE(conn.send(c.request));
        EXPECT_EQ(statusOf(conn.readAnswer()), c.status);
    }
    // The refusals must leave the server able to answer a normal request.
    EXPECT_EQ(call("GET", "/healthz").status, 200);
}

TEST_F(ServerTest, ThrowingHandlerGives500AndServingGoesOn) {
    startServer([](api::RouteHandlers& h) {
        h.listTasks = [](api::Request&) -> api::Response { throw std::runtime_error("boom"); };
        // An int is no std::exception and has no message, so the report for this route can be
        // expected to name the request but no reason.
        h.stats = [](api::Request&) -> api::Response { throw 42; };
    });
    // Capturing starts before the calls, because the report is written while they are handled.
    testing::internal::CaptureStderr();
    const Reply r = call("GET", "/api/tasks", {"X-API-Key: k"});
    const Reply r2 = call("GET", "/api/stats", {"X-API-Key: k"});
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 500);
    // The exception text goes to the error output and not to the client.
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r2.status, 500);
    EXPECT_NE(report.find("GET /api/tasks: boom"), std::string::npos) << report;
    EXPECT_NE(report.find("GET /api/stats"), std::string::npos) << report;
    EXPECT_EQ(call("GET", "/healthz").status, 200);
    EXPECT_EQ(call("GET", "/api/providers", {"X-API-Key: k"}).status, 200);
}

// Eight requests are parked inside their handlers while others are sent. If handlers shared the
// threads that serve connections, the quick requests below would hang until the gate opens.
TEST_F(ServerTest, BlockingHandlersHoldUpNobody) {
    Gate gate;
    std::atomic<int> inside{0};
    startServer([&](api::RouteHandlers& h) {
        h.submit = [&](api::Request&) {
            ++inside;
            // The gate's own limit of 20 s also ends the test if an assertion returns early:
            // futures from std::async wait for their task when destroyed.
            gate.wait();
            return api::Response::message("done");
        };
    });
    std::vector<std::future<Reply>> blocked;
    for (int i = 0; i < 8; ++i)
        blocked.push_back(std::async(std::launch::async, [&] {
            return call("POST", "/api/tasks/submit", {"X-API-Key: k"}, "{}");
        }));
    // Without this wait the health checks could run before the handlers block, and would then
    // prove nothing.
    ASSERT_TRUE(eventually([&] { return inside.load() == 8; })); // all eight run at once

    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(call("GET", "/healthz").status, 200);
    EXPECT_EQ(call("GET", "/api/tasks", {"X-API-Key: k"}).status, 200);

    gate.open();
    for (auto& f : blocked)
        EXPECT_EQ(f.get().status, 200);
}

TEST_F(ServerTest, KeepAliveAndPipelining) {
    startServer();
    RawConnection c(port());
    // Three requests in one write: the answers must come back one by one and in the order asked.
    // The 404 does not end the connection, which the next request reuses.
    ASSERT_TRUE(c.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"
                       "GET /api/tasks HTTP/1.1\r\nHost: localhost\r\nX-API-Key: k\r\n\r\n"
                       "GET /nowhere HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    EXPECT_EQ(statusOf(c.readAnswer()), 200);
    const std::string second = c.readAnswer();
    EXPECT_EQ(statusOf(second), 200);
    EXPECT_NE(second.find(R"("route":"listTasks")"), std::string::npos);
    EXPECT_EQ(statusOf(c.readAnswer()), 404);

    ASSERT_TRUE(c.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"));
    const std::string last = c.readAnswer();
    EXPECT_NE(last.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(c.closedByPeer(5s));

    RawConnection old(port());
    // HTTP/1.0 without a keep-alive header means one exchange, so the server closes without being
    // asked to.
    ASSERT_TRUE(old.send("GET /healthz HTTP/1.0\r\nHost: localhost\r\n\r\n"));
    EXPECT_EQ(statusOf(old.readAnswer()), 200);
    EXPECT_TRUE(old.closedByPeer(5s));
}

TEST_F(ServerTest, RequestLogLeavesTheQueryOut) {
    startServer();
    call("GET", "/api/tasks?api_key=secret-key&limit=5");
    call("GET", "/healthz");
    // A line may be logged just after the client has its answer, so the test waits for both.
    ASSERT_TRUE(eventually([&] { return accessLines().size() == 2; }));
    const auto lines = accessLines();
    EXPECT_NE(lines[0].find("| 200 |"), std::string::npos) << lines[0];
    // The newline straight after the path shows that nothing of the query follows it.
    EXPECT_NE(lines[0].find("| 127.0.0.1 | GET /api/tasks\n"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("secret-key"), std::string::npos);
    EXPECT_NE(lines[1].find("GET /healthz\n"), std::string::npos) << lines[1];
}

// A handler that waits (up to 20 s) for its request token and reports whether it stopped.
struct TokenWatch {
    // Set on entry, so that a test can act once the request is known to be inside the handler.
    std::atomic<bool> entered{false};
    // Can be set once, so one watch serves one request.
    std::promise<bool> stopped;
    std::chrono::milliseconds wait;

    explicit TokenWatch(std::chrono::milliseconds w) : wait(w) {}
    // The handler points back to this object, which must outlive the call.
    api::Handler handler() {
        return [this](api::Request& req) {
            entered = true;
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            // The condition is never true, so the wait ends in two ways: a stop request on the
            // token or the time limit. Which one it was is read from the token afterwards.
            cv.wait_for(lock, req.token, wait, [] { return false; });
            stopped.set_value(req.token.stop_requested());
            return api::Response::message("late");
        };
    }
};

// Complete with its two-byte body, so the server has nothing left to read when the client leaves
// or closes its sending side.
constexpr std::string_view kSubmitRequest =
    "POST /api/tasks/submit HTTP/1.1\r\nHost: localhost\r\nX-API-Key: k\r\n"
    "Content-Length: 2\r\n\r\n{}";

TEST_F(ServerTest, ClientThatLeavesStopsItsRequestToken) {
    TokenWatch watch(20s);
    startServer([&](api::RouteHandlers& h) { h.submit = watch.handler(); });
    {
        RawConnection c(port());
        ASSERT_TRUE(c.send(std::string(kSubmitRequest)));
        // Leaving earlier could end the request before a handler ever had its token.
        ASSERT_TRUE(eventually([&] { return watch.entered.load(); }));
        c.reset();
    }
    auto stopped = watch.stopped.get_future();
    // The handler would wait 20 s by itself, so a result within 10 s can only come from the token.
    ASSERT_EQ(stopped.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
}

// Closing only the sending side says "that was my whole request", not "I am gone".
TEST_F(ServerTest, HalfClosedClientStillGetsItsAnswer) {
    // Short, because here the wait is expected to run out: the token must stay untouched after the
    // client closes its sending side.
    TokenWatch watch(500ms);
    startServer([&](api::RouteHandlers& h) { h.submit = watch.handler(); });
    RawConnection c(port());
    ASSERT_TRUE(c.send(std::string(kSubmitRequest)));
    ASSERT_TRUE(eventually([&] { return watch.entered.load(); }));
    c.finishSending();
    const std::string answer = c.readAnswer();
    EXPECT_EQ(statusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("late"), std::string::npos);
    EXPECT_TRUE(c.closedByPeer(5s));
    EXPECT_FALSE(watch.stopped.get_future().get());
}

// Three connections are open when Stop() is called: one request that ends in time, one that would
// run for 30 s, and one idle after its answer. The first may finish, the second is cut at the
// limit, and the idle one is closed.
TEST_F(ServerTest, StopWaitsForRequestsInProgressWithinItsLimit) {
    std::atomic<int> finished{0};
    std::promise<bool> tokenStopped;
    api::ServerOptions options;
    options.shutdownLimit = 1500ms;
    startServer(
        [&](api::RouteHandlers& h) {
            h.submit = [&](api::Request&) { // a request that ends within the limit
                std::this_thread::sleep_for(300ms);
                ++finished;
                return api::Response::message("finished");
            };
            h.submitBatch = [&](api::Request& req) { // one that would run for long
                std::mutex m;
                std::condition_variable_any cv;
                std::unique_lock lock(m);
                // Wakes as soon as the token is stopped, so the handler itself does not hold the
                // shutdown for its full 30 s.
                cv.wait_for(lock, req.token, 30s, [] { return false; });
                tokenStopped.set_value(req.token.stop_requested());
                return api::Response::message("cut short");
            };
        },
        options);

    auto quick = std::async(std::launch::async, [&] {
        return call("POST", "/api/tasks/submit", {"X-API-Key: k"}, "{}");
    });
    auto slow = std::async(std::launch::async, [&] {
        return call("POST", "/api/tasks/batch", {"X-API-Key: k"}, "{}");
    });
    RawConnection idle(port());
    ASSERT_TRUE(idle.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    ASSERT_EQ(statusOf(idle.readAnswer()), 200);
    // Gives both requests time to reach their handlers. One that arrived after Stop() would be
    // refused and not counted as in progress.
    std::this_thread::sleep_for(100ms);

    const auto begin = std::chrono::steady_clock::now();
    server_->Stop();
    const auto took = std::chrono::steady_clock::now() - begin;
    // The slow request keeps Stop() waiting for nearly the whole 1500 ms. The upper bound shows
    // that it does not wait for the 30 s handler.
    EXPECT_GE(took, 1400ms);
    EXPECT_LT(took, 3000ms);

    EXPECT_EQ(quick.get().status, 200); // finished during the grace period
    EXPECT_EQ(finished.load(), 1);
    EXPECT_NE(slow.get().error, ""); // its connection was closed at the limit
    auto stoppedFuture = tokenStopped.get_future();
    ASSERT_EQ(stoppedFuture.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(stoppedFuture.get());
    EXPECT_TRUE(idle.closedByPeer(1s));
    EXPECT_NE(call("GET", "/healthz").error, ""); // no longer accepting
}

TEST_F(ServerTest, StartLogsAndReportsAPortInUse) {
    startServer();
    // Opened after the first server has started, so the two lines expected below come from the
    // second one. It logs its start message even though taking the port then fails.
    LogFile log;
    auto router = api::SetupRouter({}, {dir_->str(), dir_->str(), dir_->str()});
    api::ServerOptions options;
    options.port = port();
    api::HttpServer second(router, options);
    const auto started = second.Start();
    ASSERT_FALSE(started);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "level=INFO msg=\"HTTP 服务已启动\" port=" + std::to_string(port()));
    // The rest of the line is the system's own error text, so only its start and the words "in
    // use" are compared.
    EXPECT_TRUE(lines[1].starts_with("level=ERROR msg=\"HTTP 服务错误\" error=")) << lines[1];
    EXPECT_NE(lines[1].find("in use"), std::string::npos) << lines[1];
    EXPECT_EQ(call("GET", "/healthz").status, 200); // the first server is untouched
}

} // namespace
namespace {

// Pieces of 64 KiB, a letter each, `count` of them; counts how often it was asked.
struct LetterStream final : api::BodyStream {
    // An empty piece marks the end of the stream: with a count of 3, calls 0 to 2 return letters
    // a, b and c, and call 3 returns nothing.
    explicit LetterStream(int count) : count(count) {}
    std::expected<std::string, std::string> next(std::stop_token) override {
        // Takes the number of this call and counts it in one step, because the test reads the
        // counter while a server thread may be streaming.
        const int n = calls.fetch_add(1);
        if (n == failAt)
            return std::unexpected(std::string("read failed"));
        if (n >= count)
            return std::string();
        return std::string(64 * 1024, char('a' + n % 26));
    }
    // The complete body a client should receive: the answer's own "first," followed by the pieces
    // as next() makes them.
    std::string whole() const {
        std::string out = "first,";
        for (int n = 0; n < count; ++n)
            out += std::string(64 * 1024, char('a' + n % 26));
        return out;
    }
    const int count;
    // Call numbers start at 0, so -1 means no failure.
    int failAt = -1;
    std::atomic<int> calls{0};
};

} // namespace

// A streamed body goes out in chunks after the body of the answer, whole for HTTP/1.1 and up to
// the close for HTTP/1.0; the stream is asked no further once its reader is gone, and a failed
// read ends the answer without its last chunk.
TEST_F(ServerTest, StreamedBodies) {
    std::shared_ptr<LetterStream> stream;
    startServer([&](api::RouteHandlers& h) {
        h.exportTasks = [&](api::Request&) {
            api::Response res = api::Response::text(200, "first,", "text/csv");
            // The variable is captured by reference, so giving it a new stream before a request
            // changes what the running server sends.
            res.stream = stream;
            return res;
        };
    });
    const std::string target = "/api/tasks/export.csv";

    // 20 pieces make 1310720 bytes, so the body must travel in many chunks and arrive in order.
    stream = std::make_shared<LetterStream>(20);
    const Reply whole = call("GET", target, {"X-API-Key: k"});
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("transfer-encoding"), "chunked");
    EXPECT_FALSE(whole.has("content-length"));
    EXPECT_EQ(whole.body, stream->whole());
    // Kept alive: the next exchange on the same server works as usual.
    stream = std::make_shared<LetterStream>(1);
    EXPECT_EQ(call("GET", target, {"X-API-Key: k"}).body, stream->whole());

    stream = std::make_shared<LetterStream>(3);
    {
        RawConnection c(port());
        ASSERT_TRUE(c.send("GET " + target + " HTTP/1.0\r\nHost: localhost\r\nX-API-Key: k\r\n\r\n"));
        const std::string answer = c.readUntilClosed();
        const auto body = answer.find("\r\n\r\n");
        ASSERT_NE(body, std::string::npos) << answer.substr(0, 200);
        // HTTP/1.0 has no chunked coding. The client knows the end of the body by the close, which
        // is why everything after the blank line is compared.
        EXPECT_EQ(answer.find("Transfer-Encoding"), std::string::npos);
        EXPECT_NE(answer.substr(0, body).find("Connection: close"), std::string::npos);
        EXPECT_EQ(answer.substr(body + 4), stream->whole());
    }

    // About 64 GiB if it were read to the end.
    stream = std::make_shared<LetterStream>(1'000'000);
    {
        RawConnection c(port());
        ASSERT_TRUE(c.send("GET " + target + " HTTP/1.1\r\nHost: localhost\r\nX-API-Key: k\r\n\r\n"));
        // Reading the head first makes sure that the answer has begun before the connection is
        // dropped.
        ASSERT_FALSE(c.readHead().empty());
        c.reset();
    }
    // Holds once the counter has not moved for 200 ms, which shows that the server has stopped
    // asking and is not merely slow to notice.
    ASSERT_TRUE(eventually([&] {
        const int before = stream->calls.load();
        std::this_thread::sleep_for(200ms);
        return stream->calls.load() == before;
    }));
    EXPECT_LT(stream->calls.load(), 1000);

    stream = std::make_shared<LetterStream>(10);
    // Calls 0 to 3 deliver pieces and call 4 fails, which makes the five calls counted below; the
    // stream is not asked again after the failure.
    stream->failAt = 4;
    const Reply cut = call("GET", target, {"X-API-Key: k"});
    EXPECT_FALSE(cut.error.empty()) << "a body without its last chunk is no whole answer";
    EXPECT_EQ(stream->calls.load(), 5);
}

} // namespace reelvane::apitest
