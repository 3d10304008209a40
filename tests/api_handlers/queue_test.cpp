// The program's own queue through its routes and its sender, over the real services, the
// database and the mock gateway.

#include "handler_fixture.h"

#include "api/handler/queue_handler.h"
#include "api/handler/task_control_handler.h"
#include "api/handler/task_handler.h"
#include "eventbus/channel_bus.h"
#include "httputil/client.h"
#include "httputil/host_limiter.h"
#include "model/status.h"
#include "queue/memory_queue.h"
#include "repository/queue_pause_repository.h"
#include "repository/task_repository.h"
#include "service/queue_control.h"
#include "service/queue_sender.h"
#include "testsupport/child_process.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <set>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;
namespace json = boost::json;
using mockgateway::Channel;

namespace {

constexpr const char* kKey = "key-a";

// The prompt goes into the JSON unescaped, so it must not contain quotes or backslashes. Doubled
// braces are fmt's way to write one.
std::string row(std::string_view prompt, std::string_view provider = "sora2m",
                std::string_view model = "sora-2") {
    return fmt::format(
        R"({{"provider":"{}","model":"{}","prompt":"{}","duration":10,"aspectRatio":"16:9"}})",
        provider, model, prompt);
}

// Lets an error be compared as plain text whatever its JSON type: a string comes without its
// quotes, the rest is serialized.
std::string text(const json::value& v) {
    return v.is_string() ? std::string(v.get_string()) : json::serialize(v);
}

std::string rows(const std::vector<std::string>& items) {
    return fmt::format("[{}]", fmt::join(items, ","));
}

// Three handlers over one set of services. Nothing is sent until a test calls startSending, so the
// queue can be filled, moved and edited first and then sent from a known state.
class QueueRoutes : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        auto cfg = mockSettings();
        // At most two jobs go to a gateway at once; the estimate and the sending tests count on
        // this 2. Without retries a refused submission is final and reaches the mock one time.
        cfg.GatewayConcurrency = 2;
        buildProgram(cfg, {.gatewayClient = {httputil::WithMaxRetries(0)}, .sendGrace = 200ms});
        tasks_ = api::handler::NewTaskHandler(c_.taskService, c_.registry, c_.settings);
        queue_ = api::handler::NewQueueHandler(c_.taskService, c_.queueControl, c_.queueSender);
        control_ = api::handler::NewTaskControlHandler(c_.taskControl);
    }

    // Takes the route as a pointer to member, so one helper serves the different routes.
    // shared_ptr has no ->*, hence the dereference first. An empty id leaves the parameter out.
    api::Response post(api::Response (api::handler::QueueHandler::*route)(api::Request&),
                       std::string body = {}, std::string id = {}, std::string key = kKey) {
        auto req = makeRequest(std::move(body), std::move(key));
        if (!id.empty())
            req.params["id"] = std::move(id);
        return ((*queue_).*route)(req);
    }

    // The ids of the queued rows, in row order.
    std::vector<std::string> queue(const std::vector<std::string>& items,
                                   std::string key = kKey) {
        const auto res = post(&api::handler::QueueHandler::Queue, rows(items), {}, key);
        EXPECT_EQ(res.status, 200) << res.body;
        std::vector<std::string> ids;
        // Kept in a variable because the loop refers into this value; looping over a temporary
        // would leave the reference dangling. Refused rows are left out below, so ids match the
        // items by index only if the rows are valid.
        const auto body = bodyJson(res);
        for (const auto& r : body.at("results").as_array())
            if (r.at("success").as_bool())
                ids.emplace_back(r.at("taskId").as_string());
        return ids;
    }

    // Prompt -> queuePosition of the key's tasks on one page of the list.
    std::map<std::string, int64_t> positions(const std::string& query = "limit=100") {
        auto req = makeRequest({}, kKey, {}, query);
        const auto list = bodyJson(tasks_->List(req));
        // Keyed by prompt, so prompts must differ within a test. Tasks without a queuePosition are
        // left out, which is how a task that left the queue shows.
        std::map<std::string, int64_t> out;
        for (const auto& t : list.at("items").as_array())
            if (const auto* p = t.as_object().if_contains("queuePosition"))
                out[std::string(t.at("prompt").as_string())] = p->as_int64();
        return out;
    }

    model::Task stored(const std::string& id) { return c_.taskRepo->GetByID(id).value(); }

    // Prompts of the submissions the M-channel gateway received, in arrival order.
    std::vector<std::string> sentPrompts() {
        std::vector<std::string> out;
        for (const auto& r : mock_->requests(Channel::M))
            if (r.method == "POST")
                out.emplace_back(json::parse(r.body).at("prompt").as_string());
        return out;
    }

    void startSending() {
        // The job queue starts before the sender, since a sent task gets its poll job there.
        c_.memQueue->Start(2);
        ASSERT_TRUE(c_.queueSender->Start());
    }

    std::shared_ptr<api::handler::TaskHandler> tasks_;
    std::shared_ptr<api::handler::QueueHandler> queue_;
    std::shared_ptr<api::handler::TaskControlHandler> control_;
};

using QH = api::handler::QueueHandler;

} // namespace

TEST_F(QueueRoutes, QueuesEveryValidRowAtOnceInRowOrderWithoutSendingAnything) {
    const auto res = post(&QH::Queue, rows({row("一"), row("二", "sora2m", "no-such-model"),
                                            row("三"), row("四", "nope")}));
    ASSERT_EQ(res.status, 200) << res.body;
    // The unknown model and the unknown provider each fail their own row; the rows around them are
    // queued.
    const auto body = bodyJson(res).as_object();
    EXPECT_EQ(body.at("total"), 4);
    EXPECT_EQ(body.at("queuedCount"), 2);
    EXPECT_EQ(body.at("failedCount"), 2);
    const auto& results = body.at("results").as_array();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].at("success").as_bool());
    EXPECT_FALSE(results[1].as_object().contains("taskId"));
    EXPECT_EQ(results[1].at("errors").as_array().size(), 1u);
    EXPECT_TRUE(results[2].at("success").as_bool());
    EXPECT_EQ(results[3].at("error"), "不支持的渠道: nope");

    for (const int i : {0, 2}) {
        const auto task = stored(std::string(results[i].at("taskId").as_string()));
        EXPECT_EQ(task.Status, model::TaskStatus::Queued);
        EXPECT_EQ(task.APIKey, kKey);
    }
    // The refused second row leaves no gap: 三 gets position 2.
    EXPECT_EQ(positions(), (std::map<std::string, int64_t>{{"一", 1}, {"三", 2}}));
    EXPECT_TRUE(mock_->requests(Channel::M).empty());
}

TEST_F(QueueRoutes, RefusesBadListsWholeAndStoresNothing) {
    std::vector<std::string> tooMany(10'001, row("多"));
    struct Case {
        std::string body;
        std::string error;
    };
    // A row without a prompt refuses the whole list, the good row before it included, unlike an
    // unknown model, which costs just its own row. 10'001 rows is one above the limit.
    const Case cases[] = {
        {"[]", "任务列表不能为空"},
        {"", "EOF"},
        {rows(tooMany), "队列任务最多 10000 个"},
        {rows({row("好"), R"({"provider":"sora2m","model":"sora-2"})"}),
         "[0]: Key: 'CreateTaskRequest.Prompt' Error:Field validation for 'Prompt' failed on "
         "the 'required' tag"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto res = post(&QH::Queue, c.body);
        EXPECT_EQ(res.status, 400);
        EXPECT_EQ(text(bodyJson(res).at("error")), c.error);
    }
    EXPECT_EQ(c_.taskRepo->GetStatsByAPIKey(kKey, "").Total, 0);

    // The largest list is taken.
    std::vector<std::string> most(10'000, row("满"));
    const auto full = post(&QH::Queue, rows(most));
    ASSERT_EQ(full.status, 200);
    EXPECT_EQ(c_.taskRepo->GetStatsByAPIKey(kKey, "").Queued, 10'000);
}

TEST_F(QueueRoutes, PositionsFollowTheQueueAndItsMovesFromEitherEnd) {
    std::vector<std::string> items;
    for (int i = 1; i <= 8; ++i)
        items.push_back(row(fmt::format("t{}", i)));
    const auto ids = queue(items);
    queue({row("other key")}, "key-b");
    ASSERT_EQ(ids.size(), 8u);

    // The start is t1 to t8 and then the other key's task. t6 goes to the front and t1 behind
    // everything, the other key's task included. That one holds position 8, so the caller's own
    // list jumps from 7 to 9.
    EXPECT_EQ(post(&QH::Move, R"({"to":"front"})", ids[5]).status, 200);
    EXPECT_EQ(post(&QH::Move, R"({"to":"back"})", ids[0]).status, 200);
    // Queue now: t6 t2 t3 t4 t5 t7 t8 other t1 (the queue is one for all keys).
    const std::map<std::string, int64_t> want{{"t6", 1}, {"t2", 2}, {"t3", 3}, {"t4", 4},
                                              {"t5", 5}, {"t7", 6}, {"t8", 7}, {"t1", 9}};
    EXPECT_EQ(positions(), want);
    // Pages counted from the back, from the front, and split across both.
    for (const auto* query : {"limit=2", "limit=3&offset=2", "limit=4&offset=4"}) {
        SCOPED_TRACE(query);
        // A page gives the place in the whole queue, not on the page, so each value is checked
        // against the full map.
        for (const auto& [prompt, position] : positions(query))
            EXPECT_EQ(position, want.at(prompt)) << prompt;
    }

    // Only queued tasks of the caller's key move.
    ASSERT_TRUE(c_.taskRepo->Update(ids[1], {{"status", model::TaskStatus::Submitted}}));
    // Three kinds of refusal follow: 409 for an own task that has left the queue, 404 for an
    // unknown id or another key's task, 400 for a missing or unknown target.
    const auto notQueued = post(&QH::Move, R"({"to":"front"})", ids[1]);
    EXPECT_EQ(notQueued.status, 409);
    EXPECT_EQ(bodyJson(notQueued).at("error"), "只能修改排队中的任务");
    EXPECT_EQ(post(&QH::Move, R"({"to":"front"})", ids[2], "key-b").status, 404);
    EXPECT_EQ(post(&QH::Move, R"({"to":"front"})", "no-such-id").status, 404);
    EXPECT_EQ(post(&QH::Move, R"({"to":"middle"})", ids[2]).status, 400);
    EXPECT_EQ(post(&QH::Move, "", ids[2]).status, 400);
}

TEST_F(QueueRoutes, EditsOnlyQueuedTasksWithTheSubmissionsChecks) {
    const auto ids = queue({row("原来的"), row("另一个")});
    ASSERT_EQ(ids.size(), 2u);
    const auto edited =
        post(&QH::Edit, R"({"prompt":"改过的","duration":15,"storyboard":true})", ids[0]);
    ASSERT_EQ(edited.status, 200) << edited.body;
    EXPECT_EQ(bodyJson(edited).at("queuePosition"), 1);
    const auto task = stored(ids[0]);
    EXPECT_EQ(task.Prompt, "改过的");
    EXPECT_EQ(task.Duration, 15);
    EXPECT_TRUE(task.Storyboard);
    EXPECT_EQ(task.AspectRatio, "16:9"); // untouched fields stay

    // Another provider and model move the task to their rows.
    const auto moved = post(
        &QH::Edit, R"({"provider":"sora2z","model":"sora-2-all","duration":20})", ids[1]);
    // 20 seconds is outside the [10 15] that the old model allows, so the edit must be checked
    // against the model it moves to.
    ASSERT_EQ(moved.status, 200) << moved.body;
    EXPECT_EQ(stored(ids[1]).Model->Name, "sora-2-all");

    struct Case {
        std::string body;
        std::string id;
        std::string key;
        int status;
        std::string error;
    };
    // From here on ids[1] stands for a task that has left the queue, and ids[0] for one that may
    // be edited; the last case fails on the key alone.
    ASSERT_TRUE(c_.taskRepo->Update(ids[1], {{"status", model::TaskStatus::Failed}}));
    const Case cases[] = {
        {R"({"duration":7})", ids[0], kKey, 400, "时长必须是 [10 15] 秒"},
        {R"({"prompt":""})", ids[0], kKey, 400,
         "Key: 'CreateTaskRequest.Prompt' Error:Field validation for 'Prompt' failed on the "
         "'required' tag"},
        {R"({"duration":"long"})", ids[0], kKey, 400,
         "wrong JSON type for CreateTaskRequest.duration: expected integer, got string"},
        {R"({"prompt":"x"})", ids[1], kKey, 409, "只能修改排队中的任务"},
        {R"({"prompt":"x"})", ids[0], "key-b", 404, "任务不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body + " " + c.key);
        const auto res = post(&QH::Edit, c.body, c.id, c.key);
        EXPECT_EQ(res.status, c.status);
        EXPECT_EQ(text(bodyJson(res).at("error")), c.error);
    }
    EXPECT_EQ(stored(ids[0]).Prompt, "改过的");
}

TEST_F(QueueRoutes, CancelTakesAQueuedTaskOutWithoutAGatewayCall) {
    const auto ids = queue({row("不要了"), row("要的")});
    auto req = makeRequest({}, kKey, {{"id", ids[0]}});
    const auto res = control_->Cancel(req);
    ASSERT_EQ(res.status, 200);
    EXPECT_EQ(bodyJson(res).at("message"), "任务已取消（尚未发送到网关）");
    EXPECT_EQ(stored(ids[0]).Status, model::TaskStatus::Cancelled);
    EXPECT_EQ(positions(), (std::map<std::string, int64_t>{{"要的", 1}}));

    startSending();
    // The cancelled task stood ahead of this one, so it would have been sent as well if it were
    // still in the queue.
    ASSERT_TRUE(waitFor([&] { return stored(ids[1]).Status == "submitted"; }, 10s));
    EXPECT_EQ(sentPrompts(), std::vector<std::string>{"要的"});
}

TEST_F(QueueRoutes, RetryFailedPutsTheKeysFailedTasksBackWithTheirLog) {
    const auto ids =
        queue({row("m1"), row("z1", "sora2z", "sora-2-all"), row("m2"), row("m3")});
    const auto other = queue({row("b1")}, "key-b");
    // Sets these rows up as failed, with an error and no place in the queue. m3 is left out and
    // keeps its place, so it ends up ahead of the retried ones.
    for (const auto& id : {ids[0], ids[1], ids[2], other[0]})
        ASSERT_TRUE(c_.taskRepo->Update(
            id, {{"status", "failed"}, {"error_message", "网关拒绝"}, {"queue_order", nullptr}}));
    ASSERT_TRUE(c_.taskRepo->Update(ids[0], {{"external_task_id", "ext-1"}}));

    EXPECT_EQ(post(&QH::RetryFailed, R"({"provider":"nope"})").status, 400);
    const auto res = post(&QH::RetryFailed, R"({"provider":"sora2m"})");
    ASSERT_EQ(res.status, 200) << res.body;
    // m1 and m2: z1 has another provider and b1 another key.
    EXPECT_EQ(bodyJson(res).at("count"), 2);

    const auto first = stored(ids[0]);
    EXPECT_EQ(first.Status, model::TaskStatus::Queued);
    EXPECT_EQ(first.SubmitAttempt, 1);
    // The old external id and error are gone from the row, so the new attempt begins without them;
    // the log lines below keep them.
    EXPECT_FALSE(first.ExternalTaskID);
    EXPECT_FALSE(first.ErrorMessage);
    std::vector<std::string> logs;
    const auto rows = c_.taskRepo->GetLogs(ids[0]).value();
    for (const auto& l : rows)
        logs.push_back(l.Message);
    EXPECT_EQ(logs, (std::vector<std::string>{"重试前的外部任务ID: ext-1", "重试前的错误: 网关拒绝"}));
    EXPECT_EQ(stored(ids[1]).Status, "failed");  // another provider
    EXPECT_EQ(stored(other[0]).Status, "failed"); // another key
    // Back in at the end of the queue, oldest first.
    EXPECT_EQ(positions(), (std::map<std::string, int64_t>{{"m3", 1}, {"m1", 2}, {"m2", 3}}));

    // Without a provider: every failed task of the key.
    EXPECT_EQ(bodyJson(post(&QH::RetryFailed)).at("count"), 1);
    EXPECT_EQ(bodyJson(post(&QH::RetryFailed)).at("count"), 0);
}

TEST_F(QueueRoutes, StateCountsTheKeysTasksAndEstimatesFromTheMedians) {
    const auto state = [&](std::string key = kKey) {
        auto req = makeRequest({}, std::move(key));
        return bodyJson(queue_->State(req)).as_object();
    };
    queue({row("a"), row("b"), row("c"), row("d")});
    queue({row("x")}, "key-b");
    auto s = state();
    EXPECT_EQ(s.at("queued"), 4);
    EXPECT_EQ(s.at("sending"), 0);
    EXPECT_TRUE(s.at("etaSeconds").is_null()); // no estimates yet
    EXPECT_EQ(s.at("paused"), false);

    // Five earlier tasks of the model took 100 s each from their hand-over; the queue time
    // before it does not count.
    auto tasks = c_.taskRepo->List(kKey, "", "", 4, 0).value().Tasks;
    for (int i = 0; i < 5; ++i) {
        // Copies a queued row to get its provider and model; with the ID cleared the copy is
        // stored as a new task.
        model::Task done = tasks.front();
        done.ID.clear();
        done.Status = model::TaskStatus::Completed;
        done.QueueOrder.reset();
        done.CreatedAt = nowUtc();
        // One hour since creation, 100 seconds since the hand-over: measured from creation the
        // estimate would be 4 x 3600 / 2 = 7200 seconds, not 200.
        done.CreatedAt.at -= 1h;
        done.SentAt = nowUtc();
        done.SentAt->at -= 100s;
        done.CompletedAt = nowUtc();
        std::vector<model::Task> one{done};
        ASSERT_TRUE(c_.taskRepo->CreateQueued(one));
    }
    // 4 queued x 100 s over the 2 jobs the gateway takes at once.
    s = state();
    ASSERT_TRUE(s.at("etaSeconds").is_int64()) << json::serialize(s);
    // The start and end times come from separate calls of nowUtc, hence the tolerance.
    EXPECT_NEAR(double(s.at("etaSeconds").as_int64()), 200.0, 2.0);
    EXPECT_EQ(state("key-b").at("queued"), 1);
}

TEST(QueueEstimate, LongestGatewayOverItsConcurrency) {
    using service::QueuedWork;
    struct Case {
        const char* name;
        std::vector<QueuedWork> work;
        int concurrency;
        std::optional<int64_t> want;
    };
    // The work of a gateway is seconds times count, divided by the concurrency: 60 x 8 / 4 = 120.
    // With z at 300 x 4 / 4 = 300 the larger value wins; the times are not added. In the mean case
    // the two unknown tasks count as 100 each: (200 + 200) / 2 = 200. A concurrency of 0 gives 10
    // x 3 / 1 = 30.
    const Case cases[] = {
        {"nothing known", {{"m", std::nullopt, 3}}, 4, std::nullopt},
        {"one model", {{"m", 60.0, 8}}, 4, 120},
        {"the longer gateway counts", {{"m", 60.0, 8}, {"z", 300.0, 4}}, 4, 300},
        {"a model without estimate takes the mean", {{"m", 100.0, 2}, {"m", std::nullopt, 2}},
         2, 200},
        {"concurrency below 1 counts as 1", {{"m", 10.0, 3}}, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service::estimateQueueSeconds(c.work, c.concurrency), c.want);
    }
}

TEST_F(QueueRoutes, PauseHoldsEverySendOfItsScopeAndOutlivesARestart) {
    // Subscribed before the first pause, because the events are checked by number and order at the
    // end. The refused pause must not announce anything: exactly four queue events are expected.
    auto inbox = c_.eventBus->Subscribe();
    EXPECT_EQ(post(&QH::Pause, R"({"provider":"nope"})").status, 400);
    ASSERT_EQ(post(&QH::Pause, R"({"provider":"sora2z"})").status, 200);
    startSending();
    const auto ids = queue({row("m"), row("z", "sora2z", "sora-2-all")});
    // The sending of m proves that the sender is running, so z staying queued is due to the pause.
    ASSERT_TRUE(waitFor([&] { return stored(ids[0]).Status == "submitted"; }, 10s));
    // That nothing happens can only be watched for a while, here 300 ms.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stored(ids[1]).Status, model::TaskStatus::Queued);
    EXPECT_TRUE(mock_->requests(Channel::Z).empty());

    ASSERT_EQ(post(&QH::Pause).status, 200);
    // Pausing one provider and pausing the queue are separate marks: lifting the first leaves the
    // second, so z stays held.
    ASSERT_EQ(post(&QH::Resume, R"({"provider":"sora2z"})").status, 200);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stored(ids[1]).Status, model::TaskStatus::Queued); // the whole queue still paused
    auto req = makeRequest({}, kKey);
    const auto state = bodyJson(queue_->State(req)).as_object();
    EXPECT_EQ(state.at("paused"), true);
    EXPECT_EQ(state.at("pausedProviders"), json::array{});

    // The pause is kept: a sender started on the same database stays paused.
    c_.queueSender->Stop();
    // Stands for the program after a restart: a new sender over the same pause store. The old one
    // is stopped first so that two senders do not work on one queue.
    auto again = service::NewQueueSender(c_.taskRepo, c_.queuePauses, c_.registry, c_.memQueue,
                                         c_.eventBus, c_.settings, c_.gatewayLimiter);
    ASSERT_TRUE(again->Start());
    EXPECT_TRUE(again->PauseState().paused);
    ASSERT_TRUE(again->Resume("", service::kPauseByUser));
    ASSERT_TRUE(waitFor([&] { return stored(ids[1]).Status == "submitted"; }, 10s));
    again->Stop();

    std::vector<json::object> events;
    while (const auto m = inbox->tryReceive()) {
        auto event = json::parse(**m).as_object();
        // Other events share the bus, so they are filtered out by type. What remains is pause z,
        // pause everything, resume z, resume everything; the last comes from the second sender.
        if (event.at("type").as_string().starts_with("queue_"))
            events.push_back(std::move(event));
    }
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].at("type"), "queue_paused");
    EXPECT_EQ(events[2].at("type"), "queue_resumed");
    EXPECT_EQ(events[3].at("data").at("paused"), false);
    const auto& first = events.front();
    EXPECT_EQ(first.at("type"), "queue_paused");
    EXPECT_EQ(first.at("data").at("provider"), "sora2z");
    EXPECT_EQ(first.at("data").at("reason"), "user");
    EXPECT_EQ(first.at("data").at("pausedProviders"), json::array{"sora2z"});
}

TEST_F(QueueRoutes, SendsInQueueOrderWithinTheGatewaysCap) {
    // The delay keeps submissions open long enough to overlap and to be seen by the sampling
    // below.
    mock_->setFailures(Channel::M, {.submitDelay = 200ms});
    std::vector<std::string> items;
    for (int i = 1; i <= 7; ++i)
        items.push_back(row(fmt::format("p{}", i)));
    const auto ids = queue(items);
    ASSERT_EQ(post(&QH::Move, R"({"to":"front"})", ids[6]).status, 200);
    // One provider's tasks also wait behind another provider's on the same gateway.
    const auto veo = queue({R"({"provider":"veo3m","model":"veo3.1-fast","prompt":"v1","duration":8,"aspectRatio":"16:9"})"});
    ASSERT_EQ(veo.size(), 1u);
    startSending();

    // The predicate is called repeatedly, so it doubles as a sampler of the number in flight. An
    // empty queue alone is not the end: the last two may still be on their way, so Sending must be
    // 0 too.
    int most = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            most = std::max(most, c_.queueSender->Sending());
            return c_.taskRepo->GetStatsByAPIKey(kKey, "").Queued == 0 &&
                   c_.queueSender->Sending() == 0;
        },
        20s));
    EXPECT_EQ(most, 2);
    const auto sent = sentPrompts();
    ASSERT_EQ(sent.size(), 8u);
    // Two at a time, so each pair may arrive in either order; the pairs keep the queue's.
    const std::vector<std::set<std::string>> pairs{
        {"p7", "p1"}, {"p2", "p3"}, {"p4", "p5"}, {"p6", "v1"}};
    // sent[0] and sent[1] form the first pair: p7 was moved to the front, so it goes with p1. The
    // last pair mixes providers, p6 and v1, as both share one gateway's cap.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ((std::set<std::string>{sent[2 * i], sent[2 * i + 1]}), pairs[i]) << i;
    const auto first = stored(ids[0]);
    EXPECT_EQ(first.Status, model::TaskStatus::Submitted);
    // A sent task has the gateway's id, its hand-over time and a poll job that will follow it up.
    EXPECT_TRUE(first.ExternalTaskID);
    EXPECT_TRUE(first.SentAt);
    EXPECT_TRUE(c_.memQueue->HasJob(queue::TaskTypePoll, ids[0]));
}

TEST_F(QueueRoutes, AGatewaysRequestToWaitHoldsItsSendingAndAFailedSendFailsTheTask) {
    startSending();
    const std::string origin = httputil::originOf(mock_->mBaseUrl());
    // The hold is set on the gateway's origin before the task is queued, so the task finds it in
    // place.
    c_.gatewayLimiter->hold(origin, 600ms);
    const auto start = std::chrono::steady_clock::now();
    const auto ids = queue({row("稍等")});
    ASSERT_TRUE(waitFor([&] { return !mock_->requests(Channel::M).empty(); }, 10s));
    // 50 ms of slack, since start is taken a moment after the hold begins.
    EXPECT_GE(mock_->requests(Channel::M).front().receivedAt - start, 550ms);

    mock_->setFailures(Channel::M, {.rejectStatus = 400});
    const auto refused = queue({row("被拒")});
    ASSERT_TRUE(waitFor([&] { return stored(refused[0]).Status == "failed"; }, 10s));
    EXPECT_TRUE(stored(refused[0]).ErrorMessage.value_or("").starts_with("HTTP 400"));
}

TEST_F(QueueRoutes, AnEditRacingTheSenderIsSentWholeOrRefused) {
    startSending();
    // Either side may win a round; thirty rounds give both outcomes a chance.
    for (int i = 0; i < 30; ++i) {
        // Cleared each round, so that front() below is this round's submission.
        mock_->clearRequests();
        // While paused, the new task cannot be sent before the race begins.
        ASSERT_TRUE(c_.queueSender->Pause("", service::kPauseByUser));
        const auto ids = queue({row(fmt::format("原{}", i))});
        // The sender and the edit let go at the same moment.
        auto resumed = std::async(std::launch::async, [&] {
            return c_.queueSender->Resume("", service::kPauseByUser);
        });
        const auto res = post(&QH::Edit,
                              fmt::format(R"({{"prompt":"新{}","duration":15}})", i), ids[0]);
        ASSERT_TRUE(resumed.get());
        ASSERT_TRUE(res.status == 200 || res.status == 409) << res.body;
        ASSERT_TRUE(waitFor([&] { return !mock_->requests(Channel::M).empty(); }, 10s));
        const auto sent = json::parse(mock_->requests(Channel::M).front().body).as_object();
        const bool editWon = res.status == 200;
        // Prompt and duration must come from the same side: round 3 sends 新3 with 15 seconds or 原3
        // with 10. A mix would mean that the sender read half an edit.
        EXPECT_EQ(text(sent.at("prompt")), fmt::format("{}{}", editWon ? "新" : "原", i));
        EXPECT_EQ(sent.at("duration"), editWon ? 15 : 10);
    }
}
