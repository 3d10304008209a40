/*
 * Tests the webhook dispatcher end to end over real local HTTP. Each test starts one or more
 * Receivers with scripted answers, points targets at them through a config store, publishes an
 * event and then looks at the requests that arrived, the recorded results or the log. Sending
 * happens in the background, so tests wait for an expected count and then pause briefly where they
 * must show that nothing more comes. The short retry delays from quick() keep those pauses small.
 */
#include "config/config_store.h"
#include "queue/log_capture.h"
#include "testsupport/http_server.h"
#include "webhook/dispatcher.h"
#include "webhook/payload.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace reelvane::webhook {
namespace {

using namespace std::chrono_literals;
using testutil::HttpReply;
using testutil::HttpRequest;
using testutil::HttpServer;

// Answers with the given statuses in turn (the last one for ever after) and keeps what came.
class Receiver {
public:
    explicit Receiver(std::vector<HttpReply> replies)
        : replies_(std::move(replies)), server_([this](const HttpRequest& r) {
              std::lock_guard lock(mu_);
              got_.push_back(r);
              // The request is already stored, so the count is at least 1: with three replies,
              // request 2 gets index 1 and request 5 gets min(5, 3) - 1 = 2, the last. An empty
              // reply list would index out of range.
              return replies_[std::min(got_.size(), replies_.size()) - 1];
          }) {}

    // Returns a copy taken under the lock, since the server thread may append at any moment.
    std::vector<HttpRequest> got() const {
        std::lock_guard lock(mu_);
        return got_;
    }
    bool waitFor(std::size_t n, std::chrono::milliseconds limit = 10s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (got().size() < n && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        // Counts once more after the loop, so a request that arrived just at the limit still
        // counts.
        return got().size() >= n;
    }
    std::string url(std::string_view path) const { return server_.url(path); }

private:
    std::vector<HttpReply> replies_;
    mutable std::mutex mu_;
    std::vector<HttpRequest> got_;
    // Declared last so that it is built after the replies, mutex and list its handler uses, and
    // destroyed before them, which ends the serving thread while they still exist.
    HttpServer server_;
};

config::WebhookTarget target(std::string id, std::string url, std::string secret = {}) {
    return {.ID = std::move(id), .URL = std::move(url), .Events = {"task_completed"}, .Secret = std::move(secret)};
}

std::shared_ptr<config::ConfigStore> settingsWith(std::vector<config::WebhookTarget> targets) {
    config::Config cfg = config::DefaultConfig();
    cfg.ServerPort = 1; // no test receiver is ever there
    cfg.Webhooks = std::move(targets);
    return std::make_shared<config::ConfigStore>(std::move(cfg));
}

const Event kDone{.name = std::string(kTaskCompleted), .taskId = "t-1", .status = "completed",
                  .prompt = "海边", .provider = "sora2m", .model = "sora-2"};

DispatcherOptions quick() {
    DispatcherOptions o;
    // Three delays mean up to four tries: the first at once, then one after each delay.
    o.retryDelays = {100ms, 200ms, 300ms};
    o.timeout = 2s;
    return o;
}

TEST(WebhookDispatcher, RetriesAFailingTargetOnScheduleAndSignsEveryTry) {
    Receiver receiver({HttpReply::text(500, "down"), HttpReply::text(503, "down"), HttpReply::text(204, "")});
    auto d = NewDispatcher(settingsWith({target("a", receiver.url("/hook"), "s3cret")}), quick());
    d->publish(kDone);
    ASSERT_TRUE(receiver.waitFor(3));

    const auto got = receiver.got();
    for (const auto& r : got) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.header("X-Reelvane-Signature"), signature("s3cret", r.body));
        const auto body = boost::json::parse(r.body);
        EXPECT_EQ(body.at("taskId"), "t-1");
        EXPECT_EQ(body.at("prompt"), "海边");
    }
    // Only lower bounds are checked, as a busy machine may stretch the gaps but must not shorten
    // them.
    EXPECT_GE(got[1].receivedAt - got[0].receivedAt, 100ms);
    EXPECT_GE(got[2].receivedAt - got[1].receivedAt, 200ms);
    // The receiver has the request before the dispatcher has seen the answer, so the result needs
    // a moment to be recorded.
    std::this_thread::sleep_for(50ms);
    const auto results = d->lastResults();
    ASSERT_TRUE(results.contains("a"));
    EXPECT_TRUE(results.at("a").success);
    EXPECT_EQ(results.at("a").attempt, 3);
}

TEST(WebhookDispatcher, GivesUpAfterTheLastRetryAndLogsNeitherSecretNorBody) {
    testutil::LogCapture log;
    Receiver receiver({HttpReply::text(500, "down")});
    auto d = NewDispatcher(settingsWith({target("a", receiver.url("/hook/token-in-path"), "s3cret")}), quick());
    d->publish(kDone);
    ASSERT_TRUE(receiver.waitFor(4));
    // Twice the longest delay of 300ms.
    std::this_thread::sleep_for(600ms); // past the time a fifth try would come
    EXPECT_EQ(receiver.got().size(), 4u);
    d->stop();

    std::string warned;
    for (const auto& line : log.lines())
        if (line.find("Webhook 发送失败") != std::string::npos)
            warned += line + "\n";
    EXPECT_NE(warned.find("level=WARN"), std::string::npos) << warned;
    EXPECT_NE(warned.find("attempts=4"), std::string::npos) << warned;
    // The path of the URL counts as secret too, since hook addresses often carry a token; the
    // prompt stands for the body.
    for (const char* hidden : {"s3cret", "token-in-path", "海边"})
        EXPECT_EQ(warned.find(hidden), std::string::npos) << hidden << " in " << warned;
    EXPECT_FALSE(d->lastResults().at("a").success);
}

TEST(WebhookDispatcher, ARefusalIsNotRetried) {
    Receiver receiver({HttpReply::text(404, "no such hook")});
    auto d = NewDispatcher(settingsWith({target("a", receiver.url("/x"))}), quick());
    d->publish(kDone);
    ASSERT_TRUE(receiver.waitFor(1));
    // The first retry would come after 100ms, so a second request would show up well within this
    // time.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(receiver.got().size(), 1u);
    // A target without a secret gets no signature header at all.
    EXPECT_FALSE(receiver.got()[0].hasHeader("X-Reelvane-Signature"));
}

TEST(WebhookDispatcher, ATargetThatNeverAnswersHoldsOnlyItsOwnRequest) {
    HttpReply silent;
    silent.stall = true;
    Receiver dead({silent});
    Receiver alive({HttpReply::text(200, "ok")});
    auto d = NewDispatcher(settingsWith({target("dead", dead.url("/")), target("alive", alive.url("/"))}), quick());
    // Five events go to both targets; the live one must receive all five although the first
    // request to the dead one is still open.
    for (int i = 0; i < 5; ++i)
        d->publish(kDone);
    ASSERT_TRUE(alive.waitFor(5, 3s)) << "the live target waited for the dead one";
    // One attempt in flight at a time; the rest wait their turn.
    EXPECT_EQ(dead.got().size(), 1u);
    d->stop();
}

TEST(WebhookDispatcher, OnlyTargetsAskingForTheEventGetIt) {
    Receiver receiver({HttpReply::text(200, "ok")});
    auto other = target("a", receiver.url("/"));
    other.Events = {"task_failed"};
    auto d = NewDispatcher(settingsWith({other}), quick());
    d->publish(kDone);
    // Published after the unwanted event, so its arrival also shows that the first one was passed
    // over and not merely late.
    d->publish(Event{.name = std::string(kTaskFailed), .taskId = "t-2"});
    ASSERT_TRUE(receiver.waitFor(1));
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(receiver.got().size(), 1u);
    EXPECT_EQ(boost::json::parse(receiver.got()[0].body).at("event"), "task_failed");
}

TEST(WebhookDispatcher, NeverSendsToTheProgramItself) {
    Receiver receiver({HttpReply::text(200, "ok")});
    auto d = NewDispatcher(settingsWith({target("a", receiver.url("/"))}), quick());
    // The URL ends in the port, so the digits after the last colon give it; from here on the
    // receiver counts as the program itself.
    d->setOwnPort(std::stoi(receiver.url("").substr(receiver.url("").rfind(':') + 1)));
    d->publish(kDone);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(receiver.got().empty());
    // The same address is refused when checked directly, not just skipped on sending.
    EXPECT_FALSE(d->checkTargetAddress(receiver.url("/")));
}

} // namespace
} // namespace reelvane::webhook
