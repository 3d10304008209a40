// Prices, the estimate of tasks about to be made, the cost each task records, and the spend.

#include "handler_fixture.h"

#include "api/handler/cost_handler.h"
#include "api/handler/queue_handler.h"
#include "api/handler/task_handler.h"
#include "config/config_store.h"
#include "config/paths.h"
#include "eventbus/channel_bus.h"
#include "queue/log_capture.h"
#include "repository/task_repository.h"
#include "service/cost.h"
#include "service/queue_sender.h"

#include <boost/json.hpp>
#include <fmt/format.h>

using namespace reelvane;
using namespace reelvane::testutil;
namespace json = boost::json;

namespace {

constexpr const char* kKey = "key-a";

// Sends requests straight to the handlers and reads the results from their answers and from the
// repository. Prices start unset here, so each test saves the ones it needs before it makes tasks;
// a task made earlier would record no cost.
class CostRoutes : public HandlerFixture {
protected:
    void SetUp() override {
        // The base set-up and startProgram() come first, as both handlers are built from members
        // of c_.
        HandlerFixture::SetUp();
        startProgram();
        tasks_ = api::handler::NewTaskHandler(c_.taskService, c_.registry, c_.settings);
        costs_ = api::handler::NewCostHandler(c_.settings, c_.registry, c_.taskRepo);
    }

    // Gives back the whole response and checks nothing, since some tests expect 400 and others
    // 200.
    api::Response saveCosts(std::string body) {
        auto req = makeRequest(std::move(body));
        return costs_->SaveSettings(req);
    }

    // Submits through the route; gives the task as stored.
    model::Task submit(std::string_view provider, std::string_view model, int duration,
                       std::string key = kKey) {
        // Doubled braces are how fmt writes a single one. The two raw strings are joined into one
        // format string before the values go in.
        auto req = makeRequest(
            fmt::format(R"({{"provider":"{}","model":"{}","prompt":"小猫","duration":{},)"
                        R"("aspectRatio":"16:9"}})",
                        provider, model, duration),
            std::move(key));
        const auto answer = bodyJson(tasks_->Submit(req));
        // EXPECT and not ASSERT: a fatal GoogleTest assertion can only stand in a function that
        // returns void, and this one returns the task.
        EXPECT_TRUE(answer.at("success").as_bool()) << json::serialize(answer);
        return c_.taskRepo->GetByID(answer.at("taskId").as_string()).value();
    }

    std::shared_ptr<api::handler::TaskHandler> tasks_;
    std::shared_ptr<api::handler::CostHandler> costs_;
};

} // namespace

// A null price means "no price" and is not stored: sora-2-pro is missing from what is read back.
TEST_F(CostRoutes, PricesAndBudgetAreKeptInTheSettingsFileAndBadOnesRefused) {
    const auto saved = saveCosts(
        R"({"unit":"元","dailyBudget":30,"prices":{"sora2m":{"sora-2":0.5,"sora-2-pro":null},"geminiimg":{"gemini-3-pro-image-preview":2}}})");
    ASSERT_EQ(saved.status, 200) << saved.body;
    auto get = makeRequest();
    // Boost.JSON never treats a double and an integer as equal, so the expected text has to say
    // 30.0 and 2.0 for numbers that were sent as 30 and 2.
    EXPECT_EQ(bodyJson(costs_->GetSettings(get)),
              json::parse(R"({"unit":"元","dailyBudget":30.0,"prices":{"geminiimg":)"
                          R"({"gemini-3-pro-image-preview":2.0},"sora2m":{"sora-2":0.5}}})"));
    // Loading the configuration anew shows that the prices reached the file, and not only the
    // snapshot in memory.
    auto reloaded = config::Load();
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->Prices, c_.settings->snapshot()->Prices);
    EXPECT_EQ(reloaded->DailyBudget, 30);

    // Strings and booleans are not read as numbers, not even "0.5". The price errors name the
    // provider and model, so a user can find the entry in a long table. The unit in the last row
    // has 17 characters, one more than allowed. An empty error means that only the status is
    // checked.
    const struct {
        std::string body, error;
    } refused[] = {
        {R"({"prices":{"sora2m":{"sora-2":-1}}})", "价格必须是不小于 0 的数字: sora2m/sora-2"},
        {R"({"prices":{"sora2m":{"sora-2":"0.5"}}})", "价格必须是不小于 0 的数字: sora2m/sora-2"},
        {R"({"prices":{"sora2m":{"sora-2":true}}})", "价格必须是不小于 0 的数字: sora2m/sora-2"},
        {R"({"dailyBudget":-3})", "每日预算必须是不小于 0 的数字"},
        {R"({"dailyBudget":"lots"})", "每日预算必须是不小于 0 的数字"},
        {R"({"prices":[1]})", ""},
        {R"({"unit":"一二三四五六七八九十一二三四五六七"})", "单位过长，最多 16 个字符"},
    };
    for (const auto& r : refused) {
        const auto res = saveCosts(r.body);
        EXPECT_EQ(res.status, 400) << r.body;
        if (!r.error.empty()) {
            EXPECT_EQ(bodyJson(res).at("error"), r.error.c_str()) << r.body;
        }
    }
    // Nothing of the refused bodies landed; an empty budget is none.
    EXPECT_EQ(c_.settings->snapshot()->DailyBudget, 30);
    // The body has no prices or unit, only the budget, which null removes.
    ASSERT_EQ(saveCosts(R"({"dailyBudget":null})").status, 200);
    EXPECT_EQ(bodyJson(costs_->GetSettings(get)).at("dailyBudget"), nullptr);
}

// The cost is fixed on the task when it is made, and the estimate for the same provider, model and
// duration has to come to the same amount.
TEST_F(CostRoutes, EachTaskRecordsItsCostWhenMadeAndTheEstimateAddsThemUp) {
    ASSERT_EQ(saveCosts(R"({"unit":"元","prices":{"sora2m":{"sora-2":0.5},)"
                        R"("geminiimg":{"gemini-3-pro-image-preview":0.2}}})")
                  .status,
              200);
    const auto priced = submit("sora2m", "sora-2", 15);
    // 15 seconds at 0.5 each are 7.5, stored as a whole number of millionths.
    EXPECT_EQ(priced.CostMicros, 7'500'000);
    EXPECT_EQ(priced.CostUnit, "元");
    const auto unpriced = submit("sora2m", "sora-2-pro", 15);
    // Without a price the cost is absent rather than 0, so an unknown cost is not mistaken for a
    // free task. The unit is left out with it.
    EXPECT_FALSE(unpriced.CostMicros);
    EXPECT_FALSE(unpriced.CostUnit);

    // Queued tasks too.
    const auto queue = api::handler::NewQueueHandler(c_.taskService, c_.queueControl,
                                                     c_.queueSender);
    auto queued = makeRequest(
        R"([{"provider":"sora2m","model":"sora-2","prompt":"排队","duration":10,"aspectRatio":"16:9"}])",
        kKey);
    const auto id = bodyJson(queue->Queue(queued)).at("results").at(0).at("taskId");
    EXPECT_EQ(c_.taskRepo->GetByID(id.as_string()).value().CostMicros, 5'000'000);

    // The first row costs 10 × 0.5 = 5. The image row costs a flat 0.2, although it has a duration
    // too. The last row has no duration and costs 5, the same as for 10 seconds. The row with an
    // unknown provider and the one without a price give null and are counted in "unknown", not
    // refused, so the total is 5 + 0.2 + 5 = 10.2.
    auto req = makeRequest(R"({"rows":[{"provider":"sora2m","model":"sora-2","duration":10},)"
                           R"({"provider":"sora2m","model":"sora-2-pro","duration":10},)"
                           R"({"provider":"geminiimg","model":"gemini-3-pro-image-preview","duration":10},)"
                           R"({"provider":"nope","model":"x"},)"
                           R"({"provider":"sora2m","model":"sora-2"}]})",
                           kKey);
    EXPECT_EQ(bodyJson(costs_->Estimate(req)),
              json::parse(R"({"unit":"元","rows":[{"cost":5.0},{"cost":null},{"cost":0.2},)"
                          R"({"cost":null},{"cost":5.0}],"total":10.2,"unknown":2})"));
    // The list must be there, must be a list of objects, and each duration must be a number;
    // otherwise the whole request is refused.
    for (const std::string bad : {"{}", R"({"rows":{}})", R"({"rows":[1]})",
                                  R"({"rows":[{"duration":"x"}]})"}) {
        auto b = makeRequest(bad, kKey);
        EXPECT_EQ(costs_->Estimate(b).status, 400) << bad;
    }
}

// Six tasks are made, and each period must count only its share. The task with another key and the
// one refused appear in none of them.
TEST_F(CostRoutes, SpendTodayThisMonthAndInAllPerProviderWithUnknownPricesApart) {
    ASSERT_EQ(saveCosts(R"({"unit":"元","prices":{"sora2m":{"sora-2":0.5},"sora2z":{"sora-2-all":1}}})")
                  .status,
              200);
    submit("sora2m", "sora-2", 10);                      // 5
    submit("sora2m", "sora-2-pro", 10);                  // unknown
    const auto old = submit("sora2z", "sora-2-all", 10); // 10, sent long ago
    submit("sora2m", "sora-2", 10, "key-b");             // another key's
    // 400 days is more than a year, so this task lies outside today and this month whatever the
    // date of the run.
    const Timestamp longAgo{nowUtc().at - std::chrono::days(400), {}};
    // Both times are moved, so the task looks old by either of them.
    ASSERT_TRUE(c_.taskRepo->Update(old.ID, {{"sent_at", longAgo}, {"created_at", longAgo}}));
    // A task refused before the gateway accepted it costs nothing.
    ASSERT_TRUE(c_.taskRepo->Update(submit("sora2m", "sora-2", 10).ID,
                                    {{"external_task_id", nullptr}, {"status", "failed"}}));

    auto req = makeRequest({}, kKey);
    const auto spend = bodyJson(costs_->Spend(req));
    // Two tasks count for today, one at 5 and one without a price. The second adds to "tasks" and
    // "unknown" but not to the cost, so a reader can see that the sum is incomplete.
    const auto expectedToday = json::parse(
        R"({"cost":5.0,"tasks":2,"unknown":1,"providers":[{"provider":"sora2m","cost":5.0,"tasks":2,"unknown":1}]})");
    EXPECT_EQ(spend.at("today"), expectedToday);
    EXPECT_EQ(spend.at("month"), expectedToday);
    // Only here does the old task count: 5 + 10 = 15 over three tasks, with one line per provider.
    EXPECT_EQ(spend.at("total"),
              json::parse(R"({"cost":15.0,"tasks":3,"unknown":1,"providers":[)"
                          R"({"provider":"sora2m","cost":5.0,"tasks":2,"unknown":1},)"
                          R"({"provider":"sora2z","cost":10.0,"tasks":1,"unknown":0}]})"));
    EXPECT_EQ(spend.at("unit"), "元");
    EXPECT_EQ(spend.at("dailyBudget"), nullptr);
}

TEST(CostDays, LocalDayAndMonthStartAreUtcTimesBeforeNow) {
    const Timestamp now = nowUtc();
    const auto day = service::localDayStart(now);
    const auto month = service::localMonthStart(now);
    EXPECT_LE(day.at, now.at);
    // A local day can last 25 hours when the clocks go back, so a bound of 24 would fail on that
    // day.
    EXPECT_GT(day.at, now.at - std::chrono::hours(25));
    EXPECT_LE(month.at, day.at);
    // The longest month has 31 days, and the extra day leaves room for a clock change.
    EXPECT_GT(month.at, now.at - std::chrono::days(32));
    // The start of the day is found in local time, but the value is given in UTC.
    EXPECT_EQ(day.offset, std::chrono::seconds(0));
}

// The daily budget holds the queue back before the task that would pass it, and lets it go once
// that task fits: a raised budget, or a new day.
TEST_F(CostRoutes, TheBudgetPausesTheQueueAndARaisedBudgetOrANewDayResumesIt) {
    // With a price of 1 per second, each task of 10 seconds costs 10.
    ASSERT_EQ(saveCosts(R"({"unit":"元","dailyBudget":25,"prices":{"sora2m":{"sora-2":1}}})")
                  .status,
              200);
    // Replaces the handler from SetUp() with one that can wake the sender. The test itself does
    // not call Wake() after raising the budget, so it relies on this callback.
    costs_ = api::handler::NewCostHandler(c_.settings, c_.registry, c_.taskRepo,
                                          [sender = c_.queueSender] { sender->Wake(); });
    // Subscribed before the sender starts, so the announcement of the pause cannot be missed.
    auto inbox = c_.eventBus->Subscribe();
    const auto queue = api::handler::NewQueueHandler(c_.taskService, c_.queueControl,
                                                     c_.queueSender);
    const std::string row =
        R"({"provider":"sora2m","model":"sora-2","prompt":"p","duration":10,"aspectRatio":"16:9"})";
    auto req = makeRequest("[" + row + "," + row + "," + row + "]", kKey);
    std::vector<std::string> ids;
    const auto queued = bodyJson(queue->Queue(req));
    for (const auto& r : queued.at("results").as_array())
        ids.emplace_back(r.at("taskId").as_string());
    ASSERT_EQ(ids.size(), 3u);
    // All three tasks are queued before the sender runs, so it finds them together.
    ASSERT_TRUE(c_.queueSender->Start());

    // Reads the repository on every call, because the sender changes the tasks while the test
    // waits.
    const auto status = [&](const std::string& id) {
        return c_.taskRepo->GetByID(id).value().Status;
    };
    ASSERT_TRUE(waitUntil([&] { return c_.queueSender->PauseState().paused; }));
    // 10 + 10 fit into 25; the third 10 would not.
    EXPECT_NE(status(ids[0]), "queued");
    EXPECT_NE(status(ids[1]), "queued");
    EXPECT_EQ(status(ids[2]), "queued");
    // The announcement follows the pause.
    bool announced = false;
    EXPECT_TRUE(waitUntil([&] {
        // Empties the inbox on each try and skips messages of other types. The flag lives outside
        // the lambda, so a pause that was seen is not forgotten.
        while (auto m = inbox->tryReceive()) {
            const auto message = json::parse(**m);
            if (message.at("type") == "queue_paused") {
                EXPECT_EQ(message.at("data").at("reason"), "budget");
                EXPECT_EQ(message.at("data").at("message"), "已达今日预算");
                announced = true;
            }
        }
        return announced;
    }));
    // The status read says why it holds, so a page opened later shows the same notice.
    auto read = makeRequest("", kKey);
    EXPECT_EQ(bodyJson(queue->State(read)).at("pauseReason"), "budget");

    // A budget raised enough sends it.
    ASSERT_EQ(saveCosts(R"({"dailyBudget":30})").status, 200);
    // The three tasks come to exactly 30, so a task that just reaches the budget is still sent.
    ASSERT_TRUE(waitUntil([&] { return status(ids[2]) != "queued"; }));
    EXPECT_FALSE(c_.queueSender->PauseState().paused);

    // A new day: what was sent before midnight no longer counts.
    auto more = makeRequest("[" + row + "]", kKey);
    const std::string next(
        bodyJson(queue->Queue(more)).at("results").at(0).at("taskId").as_string());
    // All 30 are spent by now, so one more task of 10 pauses the queue again.
    ASSERT_TRUE(waitUntil([&] { return c_.queueSender->PauseState().paused; }));
    EXPECT_EQ(status(next), "queued");
    // 30 hours ago is before the last local midnight at any time of day, even on a day of 25
    // hours.
    const Timestamp yesterday{nowUtc().at - std::chrono::hours(30), {}};
    for (const auto& id : ids)
        ASSERT_TRUE(c_.taskRepo->Update(id, {{"sent_at", yesterday}}));
    // The send times were changed directly in the repository, so the test wakes the sender itself
    // to make it look again.
    c_.queueSender->Wake();
    EXPECT_TRUE(waitUntil([&] { return status(next) != "queued"; }));
}
