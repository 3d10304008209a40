// Time limits, connection and memory bounds, and the separate pool for handlers that wait on a
// remote service.

#include "server_fixture.h"

#include "api/middleware/access_log_queue.h"
#include "api/server/peer_owner.h"
#include "support/logger.h"
#include "testsupport/loopback_socket.h"

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace reelvane::apitest {
namespace {

using namespace std::chrono_literals;

// SetUp starts no server here; each test calls startServer with the limits it needs.
class ServerLimitsTest : public ServerFixture {};

// The tests' sleeps are chosen against these values: 300 ms steps stay below the two limits of 1
// s, and a handler of 1500 ms exceeds all three.
api::ServerOptions shortLimits() {
    api::ServerOptions o;
    o.headerLimit = 300ms;
    o.bodyStallLimit = 1s;
    o.idleLimit = 1s;
    return o;
}

TEST_F(ServerLimitsTest, StalledAndIdleConnectionsAreClosed) {
    startServer({}, shortLimits());
    struct Case {
        std::string name;
        std::string sent; // then nothing more
    };
    const std::vector<Case> cases = {
        {"nothing sent", ""},
        {"half a head", "GET /healthz HTTP/1.1\r\nHost: loc"},
        {"a body that stops",
         "POST /settings HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100\r\n\r\n{\"a\":"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection conn(port());
        // The first row sends not even an empty write, so the connection is closed purely for its
        // silence.
        if (!c.sent.empty())
            ASSERT_TRUE(conn.send(c.sent));
        // Five seconds is far above the longest limit of 1 s, which leaves room for a slow
        // machine.
        EXPECT_TRUE(conn.closedByPeer(5s));
    }

    // Kept alive after an answer, then idle.
    RawConnection kept(port());
    ASSERT_TRUE(kept.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    EXPECT_EQ(statusOf(kept.readAnswer()), 200);
    // The pause is as long as the header limit, so it also shows that a connection between
    // requests is held to the longer idle limit.
    std::this_thread::sleep_for(300ms); // within the idle limit: still open
    ASSERT_TRUE(kept.send("GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n"));
    EXPECT_EQ(statusOf(kept.readAnswer()), 200);
    EXPECT_TRUE(kept.closedByPeer(5s));
}

TEST_F(ServerLimitsTest, SlowProgressAndLongHandlersAreNotTimeouts) {
    startServer(
        [](api::RouteHandlers& h) {
            // Echoes the body, so the answer also proves that all the slowly sent parts arrived in
            // order.
            h.saveSettings = [](api::Request& req) {
                std::this_thread::sleep_for(1500ms); // longer than every limit
                return api::Response::message(req.body);
            };
        },
        shortLimits());
    RawConnection c(port());
    ASSERT_TRUE(c.send("POST /settings HTTP/1.1\r\nHost: localhost\r\nContent-Length: 6\r\n\r\n"));
    // Six waits of 300 ms make 1800 ms against a stall limit of 1000 ms, so the request survives
    // only if progress renews the limit.
    for (char ch : std::string("abcdef")) { // each part within the stall limit, all beyond it
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(c.send(std::string(1, ch)));
    }
    const std::string answer = c.readAnswer();
    EXPECT_EQ(statusOf(answer), 200) << answer;
    EXPECT_NE(answer.find("abcdef"), std::string::npos);
}

// HTTP/1.1 keeps a connection open unless told otherwise, so after this request it becomes an idle
// one.
constexpr const char* kHealth = "GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n";

// At the cap a new client takes the place of one that sends nothing useful: first those still
// short of a whole request head (oldest first), then those idle between requests.
TEST_F(ServerLimitsTest, AFullServerMakesRoomByClosingWaitingConnections) {
    api::ServerOptions options;
    options.maxConnections = 3;
    startServer({}, options);
    // Returns only once the answer has been read, so the order of the calls fixes which connection
    // has been idle longest. It uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    auto keptAlive = [&] {
        auto c = std::make_unique<RawConnection>(port());
        EXPECT_TRUE(c->send(kHealth));
        EXPECT_EQ(statusOf(c->readAnswer()), 200);
        return c;
    };
    auto oldestIdle = keptAlive();
    auto newerIdle = keptAlive();
    // The third connection brings the server to its cap of 3.
    RawConnection halfSent(port());
    ASSERT_TRUE(halfSent.send("GET /healthz HTTP/1.1\r\nHost: loc"));

    auto first = keptAlive(); // the half-sent head goes, though it is the newest
    EXPECT_TRUE(halfSent.closedByPeer(2s));
    // Checking that something stays open costs the full wait, hence the short 200 ms.
    EXPECT_FALSE(oldestIdle->closedByPeer(200ms));

    auto second = keptAlive(); // now the one idle longest goes
    EXPECT_TRUE(oldestIdle->closedByPeer(2s));
    // Each newcomer may displace just one connection, so these three must still be served.
    for (auto* c : {newerIdle.get(), first.get(), second.get()}) {
        ASSERT_TRUE(c->send(kHealth));
        EXPECT_EQ(statusOf(c->readAnswer()), 200);
    }

    // Only half-sent heads: the user's own request is still answered, and the oldest goes.
    startServer({}, options);
    std::vector<std::unique_ptr<RawConnection>> half;
    for (int i = 0; i < 3; ++i) {
        half.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(half.back()->send("GET /healthz HTTP/1.1\r\nX-Half: "));
    }
    // This connection has sent no head either when it is accepted; being the newest, it must not
    // be the one chosen to go.
    RawConnection user(port());
    ASSERT_TRUE(user.send(kHealth));
    EXPECT_EQ(statusOf(user.readAnswer()), 200);
    EXPECT_TRUE(half[0]->closedByPeer(2s));
    EXPECT_FALSE(half[1]->closedByPeer(200ms));
}

// A connection whose request is being handled is not closed to make room, so with three of them
// the fourth client is the one turned away.
TEST_F(ServerLimitsTest, AServerFullOfRequestsInProgressClosesNewcomersAtOnce) {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> inside{0};
    api::ServerOptions options;
    options.maxConnections = 3;
    startServer(
        [&](api::RouteHandlers& h) {
            h.saveSettings = [&](api::Request&) {
                ++inside;
                std::unique_lock lock(mu);
                // The 20 s bound lets the handlers finish even if the test fails before it sets
                // open.
                cv.wait_for(lock, 20s, [&] { return open; });
                return api::Response::message("done");
            };
        },
        options);
    std::vector<std::unique_ptr<RawConnection>> busy;
    for (int i = 0; i < 3; ++i) {
        busy.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(busy.back()->send(
            "POST /settings HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\n{}"));
    }
    // Until a request has reached its handler, its connection could still count as waiting and be
    // closed for the next client.
    ASSERT_TRUE(eventually([&] { return inside.load() == 3; }));
    RawConnection extra(port());
    EXPECT_TRUE(extra.closedByPeer(2s));

    {
        // Setting the flag under the mutex keeps a handler from missing the wake-up between its
        // check of open and its sleep.
        std::lock_guard lock(mu);
        open = true;
    }
    cv.notify_all();
    for (auto& c : busy)
        EXPECT_EQ(statusOf(c->readAnswer()), 200);
    busy.pop_back();
    EXPECT_TRUE(eventually([&] { return call("GET", "/healthz").status == 200; }, 5s));
}

// The bound counts declared lengths: the second request sends none of its 800 bytes, yet 800 + 800
// exceeds 1000 and it is refused.
TEST_F(ServerLimitsTest, BodiesInFlightAreBounded) {
    api::ServerOptions options;
    options.maxBodyBytesInFlight = 1000;
    startServer({}, options);
    RawConnection first(port());
    ASSERT_TRUE(
        first.send("POST /settings HTTP/1.1\r\nHost: localhost\r\nContent-Length: 800\r\n\r\n"
                   "{\"videoDir\":"));
    // Gives the server time to read the first head; otherwise the second request might claim the
    // space first.
    std::this_thread::sleep_for(100ms);

    RawConnection second(port());
    ASSERT_TRUE(
        second.send("POST /settings HTTP/1.1\r\nHost: localhost\r\nContent-Length: 800\r\n\r\n"));
    const std::string refused = second.readAnswer();
    EXPECT_EQ(statusOf(refused), 503) << refused;
    EXPECT_NE(refused.find("\r\nRetry-After: "), std::string::npos) << refused;
    EXPECT_NE(refused.find(R"({"success":false,"error":")"), std::string::npos) << refused;

    // Once the first request is done its share is free again.
    ASSERT_TRUE(first.send(std::string(800 - 12, ' ')));
    // The opening piece was 12 bytes and 788 spaces followed, which completes the declared 800.
    // With fewer, the server would go on waiting for the body.
    EXPECT_EQ(statusOf(first.readAnswer()), 200);
    // Another 800 bytes fit under 1000 only when the first share has been returned, which may
    // happen slightly after the answer is read, so the request is retried.
    EXPECT_TRUE(eventually(
        [&] { return call("POST", "/settings", {}, std::string(800, ' ')).status == 200; }, 5s));
}

// Handlers that wait on a gateway get a pool of their own: when it is full they queue, and the
// other routes keep answering.
TEST_F(ServerLimitsTest, RemoteWaitsHaveTheirOwnPool) {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> inside{0}, maxInside{0};
    auto blocking = [&](api::Request&) {
        const int now = ++inside;
        int seen = maxInside.load();
        // Raises maxInside to now unless another thread has stored as much. A failed exchange
        // reloads seen: with now 2 and seen 1, a thread that stored 2 first makes seen 2 and the
        // loop ends.
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
        std::unique_lock lock(mu);
        cv.wait_for(lock, 20s, [&] { return open; });
        --inside;
        return api::Response::message("done");
    };
    api::ServerOptions options;
    options.maxRemoteThreads = 2;
    startServer(
        [&](api::RouteHandlers& h) {
            h.submit = blocking;
            h.triggerPoll = blocking;
            h.uploadImage = blocking;
            h.rehostImage = blocking;
        },
        options);
    // Futures from std::async wait in their destructors, so leaving the test early still waits for
    // the calls, whose handlers give up after 20 s. They are declared after the mutex and the flag
    // and are thus destroyed before them.
    std::vector<std::future<Reply>> waiting;
    for (const char* target :
         {"/api/tasks/submit", "/api/tasks/1/poll", "/api/images/upload", "/api/images/rehost"})
        waiting.push_back(std::async(std::launch::async, [this, target] {
            return call("POST", target, {"X-API-Key: k"}, "{}");
        }));
    ASSERT_TRUE(eventually([&] { return inside.load() == 2; }));
    // Leaves time for a third handler to start, which the next check would catch.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(inside.load(), 2); // the others queue

    for (const char* target : {"/settings", "/api/tasks", "/api/stats"})
        EXPECT_EQ(call("GET", target, {"X-API-Key: k"}).status, 200) << target;

    {
        std::lock_guard lock(mu);
        open = true;
    }
    cv.notify_all();
    for (auto& f : waiting)
        EXPECT_EQ(f.get().status, 200);
    // Covers the whole run, including the moment when the queued requests took over from the first
    // two.
    EXPECT_EQ(maxInside.load(), 2);
}

// Both ends belong to this process, so the expected owner is its effective user. One thread is
// enough because the kernel completes the connection before accept is called.
TEST(PeerOwner, FindsTheOwnerOfOurOwnConnection) {
    std::uint16_t port = 0;
    const int listener = testutil::listenLoopback(port);
    ASSERT_GE(listener, 0);
    const int client = testutil::connectLoopback(port);
    ASSERT_GE(client, 0);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    const auto owner = api::server::peerOwner(accepted);
    ASSERT_TRUE(owner) << owner.error().text;
    EXPECT_EQ(*owner, ::geteuid());
    ::close(client);
    ::close(accepted);
    ::close(listener);
}

TEST_F(ServerLimitsTest, ConnectionsOfOtherUsersAreClosedUnanswered) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    LogFile log;
    startServer();
    // Read before the fork, so the child needs nothing from the fixture.
    const std::uint16_t serverPort = port();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has just the forking thread, and a lock held by a server thread at that moment
    // would stay locked, which rules out allocation and gtest calls. The group is changed before
    // the user because setgid needs the rights that setuid gives up.
    if (child == 0) {
        // Only async-signal-safe calls from here on. Exit 0: closed without an answer.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = testutil::connectLoopback(serverPort);
        if (fd < 0)
            ::_exit(3);
        // The server may close first, and without MSG_NOSIGNAL the send could then kill the child
        // with SIGPIPE, so WIFEXITED would fail.
        static const char request[] = "GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n";
        (void)::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char buf[64];
        // A result of 0 is an orderly close and -1 covers a reset; both count as unanswered. Any
        // received byte makes the exit code 1.
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        ::_exit(n > 0 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(call("GET", "/healthz").status, 200); // ours are served
    ASSERT_TRUE(
        eventually([&] { return log.contains("level=WARN msg=拒绝其他用户的连接 uid=65534"); }));
    // Nothing of the refused connection reached the routes or the request log.
    ASSERT_TRUE(eventually([&] { return accessLines().size() == 1u; }));
    // The one line belongs to the parent's own call; the pause gives a late line for the refused
    // connection time to show up.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(accessLines().size(), 1u);
}

// A sink that blocks stands for standard output into a pipe nobody reads.
TEST(AccessLogQueue, AStuckWriterNeverHoldsUpThePusherAndDropsAreReported) {
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> entered{false};
    std::vector<std::string> written;
    api::middleware::AccessLogQueue queue(
        [&](std::string_view line) {
            entered = true;
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return release; });
            written.emplace_back(line);
        },
        4);
    queue.push("line 0\n");
    ASSERT_TRUE(eventually([&] { return entered.load(); })); // the writer is stuck on it
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 1; i < 100; ++i)
        queue.push("line " + std::to_string(i) + "\n");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    EXPECT_EQ(queue.droppedLines(), 95u); // four wait, the rest are dropped
    {
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mu);
        return written.size() == 6;
    }));
    queue.push("after\n");
    // Stopping must still write out "after", the seventh entry.
    queue.stop(5s);

    std::lock_guard lock(mu);
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written[0], "line 0\n");
    EXPECT_NE(written[1].find("丢弃了 95 行"), std::string::npos) << written[1];
    EXPECT_EQ(written[2], "line 1\n");
    EXPECT_EQ(written[6], "after\n");
}

} // namespace
} // namespace reelvane::apitest
