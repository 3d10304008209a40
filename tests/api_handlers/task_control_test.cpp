// Cancelling and retrying a task through its routes, over the real services and the mock gateway.

#include "handler_fixture.h"

#include "api/handler/task_control_handler.h"
#include "api/handler/task_handler.h"
#include "config/paths.h"
#include "httputil/client.h"
#include "model/status.h"
#include "queue/memory_queue.h"
#include "repository/task_repository.h"
#include "service/submission_outcome.h"
#include "testsupport/child_process.h"

#include <boost/json.hpp>

#include <future>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;

namespace {

constexpr const char* kKey = "key-a";

// The local image path gives the row a LocalImageURLs value, which the retry test compares before
// and after.
const std::string kSora2m =
    R"({"provider":"sora2m","model":"sora-2","prompt":"小猫跳舞","duration":10,"aspectRatio":"16:9","localImageUrls":["/images/a.png"]})";

class TaskControlRoutes : public HandlerFixture {
protected:
    void SetUp() override {
        HandlerFixture::SetUp();
        // No gateway retries: a gateway that is down fails at once.
        buildProgram(mockSettings(), {.gatewayClient = {httputil::WithMaxRetries(0)}});
        // Both handlers are made from the services in c_, so this has to follow buildProgram.
        tasks_ = api::handler::NewTaskHandler(c_.taskService, c_.registry, c_.settings);
        control_ = api::handler::NewTaskControlHandler(c_.taskControl);
    }

    // A task accepted by the gateway, then put into `status`.
    std::string taskIn(std::string_view status) {
        // Submits through the real route and then overwrites only the status column, so even a
        // task set to pending or completed carries the external id from its submission. The
        // gateway must be up here: without a taskId in the answer, at() throws.
        auto req = makeRequest(kSora2m, kKey);
        const auto res = tasks_->Submit(req);
        const std::string id(bodyJson(res).at("taskId").as_string());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // don't compile in a function that returns a string.
        EXPECT_TRUE(c_.taskRepo->Update(id, {{"status", status}}));
        return id;
    }

    api::Response cancel(const std::string& id, const std::string& key = kKey) {
        auto req = makeRequest({}, key, {{"id", id}});
        return control_->Cancel(req);
    }
    api::Response retry(const std::string& id, const std::string& key = kKey) {
        auto req = makeRequest({}, key, {{"id", id}});
        return control_->Retry(req);
    }

    // Reads the row from the repository, so checks see what was stored and not just what a route
    // answered.
    model::Task stored(const std::string& id) { return c_.taskRepo->GetByID(id).value(); }

    std::shared_ptr<api::handler::TaskHandler> tasks_;
    std::shared_ptr<api::handler::TaskControlHandler> control_;
};

} // namespace

// Each status gets two fresh tasks, one to cancel and one to retry, since a successful cancel
// would change the status that the retry is meant to meet.
TEST_F(TaskControlRoutes, EachStatusAnswersCancelAndRetryAsAllowed) {
    struct Case {
        std::string_view status;
        int cancel;
        int retry;
    };
    // No status allows both actions: pending, submitted and processing can be cancelled, failed
    // and cancelled can be retried, and completed refuses both with 409.
    const Case cases[] = {
        {model::TaskStatus::Pending, 200, 409},    {model::TaskStatus::Submitted, 200, 409},
        {model::TaskStatus::Processing, 200, 409}, {model::TaskStatus::Completed, 409, 409},
        {model::TaskStatus::Failed, 409, 200},     {model::TaskStatus::Cancelled, 409, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status));
        const std::string forCancel = taskIn(c.status);
        const auto cancelled = cancel(forCancel);
        EXPECT_EQ(cancelled.status, c.cancel) << cancelled.body;
        const auto body = bodyJson(cancelled).as_object();
        EXPECT_EQ(body.at("success").as_bool(), c.cancel == 200);
        if (c.cancel == 200) {
            // A pending task may have its gateway call still running, so its message warns that
            // the gateway may accept it anyway. The other two only say that tracking has stopped.
            EXPECT_EQ(body.at("message").as_string(),
                      c.status == model::TaskStatus::Pending
                          ? "任务已取消（提交进行中，网关可能仍会接受该任务）"
                          : "任务已取消（网关不支持远程取消，已停止跟踪）");
            EXPECT_EQ(stored(forCancel).Status, model::TaskStatus::Cancelled);
            // Without its poll job the task is no longer followed, so a later poll can't overwrite
            // the cancelled status.
            EXPECT_FALSE(c_.memQueue->HasJob(queue::TaskTypePoll, forCancel));
        } else {
            EXPECT_FALSE(body.at("error").as_string().empty());
            EXPECT_EQ(stored(forCancel).Status, c.status);
        }

        const std::string forRetry = taskIn(c.status);
        const auto retried = retry(forRetry);
        EXPECT_EQ(retried.status, c.retry) << retried.body;
        if (c.retry == 200) {
            EXPECT_EQ(bodyJson(retried).at("success").as_bool(), true) << retried.body;
            EXPECT_EQ(stored(forRetry).Status, model::TaskStatus::Submitted);
        } else {
            EXPECT_EQ(bodyJson(retried).at("success").as_bool(), false);
            // A refused retry must leave the row's status as it was.
            EXPECT_EQ(stored(forRetry).Status, c.status);
        }
    }
}

TEST_F(TaskControlRoutes, UnknownTasksAndOtherKeysTasksAreNotFound) {
    // For its owner this failed task would answer 409 to cancel and 200 to retry, so a 404 to
    // key-b shows that ownership is decided before status.
    const std::string id = taskIn(model::TaskStatus::Failed);
    for (const auto& [taskId, key] : {std::pair<std::string, std::string>{"no-such-id", kKey},
                                      std::pair<std::string, std::string>{id, "key-b"}}) {
        for (const auto& res : {cancel(taskId, key), retry(taskId, key)}) {
            EXPECT_EQ(res.status, 404) << res.body;
            // The same text for a missing id and another key's id keeps callers from learning
            // which ids exist.
            EXPECT_EQ(bodyJson(res).at("error").as_string(), "任务不存在");
        }
    }
    EXPECT_EQ(stored(id).Status, model::TaskStatus::Failed);
}

TEST_F(TaskControlRoutes, RetryKeepsTheTaskAndLogsItsEarlierOutcome) {
    const std::string id = taskIn(model::TaskStatus::Failed);
    // Taken before the update below, to hold the external id of the first submission.
    const model::Task before = stored(id);
    // Gives the error, progress and download status values that differ from a new task's, so the
    // checks below can tell that the retry reset them.
    ASSERT_TRUE(c_.taskRepo->Update(
        id, {{"error_message", "网关超时"}, {"progress", 40}, {"download_status", "failed"}}));

    const auto res = retry(id);
    ASSERT_EQ(res.status, 200) << res.body;
    const auto body = bodyJson(res).as_object();
    EXPECT_EQ(body.at("taskId").as_string(), id);

    const model::Task after = stored(id);
    EXPECT_EQ(after.Status, model::TaskStatus::Submitted);
    ASSERT_TRUE(after.ExternalTaskID);
    // A new external id proves that the gateway was called again and the old job was not simply
    // reused.
    EXPECT_NE(*after.ExternalTaskID, *before.ExternalTaskID);
    EXPECT_EQ(body.at("externalTaskId").as_string(), *after.ExternalTaskID);
    EXPECT_FALSE(after.ErrorMessage);
    EXPECT_EQ(after.Progress, 0);
    EXPECT_EQ(after.DownloadStatus, model::DownloadStatus::Pending);
    EXPECT_EQ(after.LocalImageURLs, before.LocalImageURLs);
    EXPECT_EQ(after.Prompt, before.Prompt);
    EXPECT_TRUE(c_.memQueue->HasJob(queue::TaskTypePoll, id));

    const auto logs = c_.taskRepo->GetLogs(id).value();
    // One entry holds the old external id and one the old error. The gateway-down test below finds
    // a single entry, because its task had an external id but no error message.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].Data->at("externalTaskId").as_string(), *before.ExternalTaskID);
    EXPECT_NE(logs[0].Message.find(*before.ExternalTaskID), std::string::npos);
    EXPECT_EQ(logs[1].Level, "error");
    EXPECT_EQ(logs[1].Data->at("errorMessage").as_string(), "网关超时");
}

TEST_F(TaskControlRoutes, RetryWhileTheGatewayIsDownFailsTheTaskAgain) {
    const std::string id = taskIn(model::TaskStatus::Cancelled);
    // Stopped only now, since taskIn needs the gateway to accept the first submission.
    mock_->stop();

    const auto res = retry(id);
    // The retry itself was allowed, so the status is 200 and the failed submission shows as
    // success false in the body.
    ASSERT_EQ(res.status, 200) << res.body;
    const auto body = bodyJson(res).as_object();
    EXPECT_FALSE(body.at("success").as_bool());
    EXPECT_EQ(body.at("taskId").as_string(), id);
    const model::Task after = stored(id);
    EXPECT_EQ(after.Status, model::TaskStatus::Failed);
    ASSERT_TRUE(after.ErrorMessage);
    EXPECT_EQ(body.at("error").as_string(), *after.ErrorMessage);
    // The old id must not stay on the row, or the failed task would point at a job that this retry
    // did not create.
    EXPECT_FALSE(after.ExternalTaskID);
    // The earlier external id is kept in the log, so a second retry can still be traced.
    EXPECT_EQ(c_.taskRepo->GetLogs(id).value().size(), 1u);
}

// A retry (A) cancelled while its gateway call runs, then retried again (B): A's late acceptance
// arrives during B's call. The task follows B's job only; A's job stays findable in its log.
TEST_F(TaskControlRoutes, ALateAnswerOfACancelledRetryIsLoggedAndNeverApplied) {
    const std::string id = taskIn(model::TaskStatus::Failed);
    // Set after taskIn, so only the retries are slowed. Clearing the requests makes the count of 1
    // below mean A's call.
    mock_->setFailures(mockgateway::Channel::M, {.delay = 1500ms});
    mock_->clearRequests();

    // If an ASSERT ends the test early, the future's destructor still waits for the thread, so the
    // captured id outlives its use.
    auto first = std::async(std::launch::async, [&] { return retry(id); });
    ASSERT_TRUE(waitFor([&] { return mock_->requests(mockgateway::Channel::M).size() == 1; }, 5s));
    // The retry stores pending before it calls the gateway, which is what lets the cancel below go
    // through.
    EXPECT_EQ(stored(id).Status, model::TaskStatus::Pending);
    const auto cancelled = cancel(id);
    ASSERT_EQ(cancelled.status, 200) << cancelled.body;
    EXPECT_EQ(bodyJson(cancelled).at("message").as_string(),
              "任务已取消（提交进行中，网关可能仍会接受该任务）");

    // B starts while A's answer is still held back by the delay, so two calls for the same task
    // overlap.
    auto second = std::async(std::launch::async, [&] { return retry(id); });
    const auto a = bodyJson(first.get()).as_object();
    const auto b = bodyJson(second.get()).as_object();
    ASSERT_EQ(mock_->requests(mockgateway::Channel::M).size(), 2u);

    const std::string extA(a.at("externalTaskId").as_string());
    const std::string extB(b.at("externalTaskId").as_string());
    ASSERT_NE(extA, extB);
    EXPECT_FALSE(a.at("success").as_bool());
    // The gateway did accept A, yet its caller gets success false with the external id, since the
    // task no longer belongs to that submission.
    EXPECT_EQ(a.at("error").as_string(), "已取消的提交仍被网关接受，外部任务ID: " + extA);
    EXPECT_TRUE(b.at("success").as_bool()) << b;

    const model::Task task = stored(id);
    EXPECT_EQ(task.Status, model::TaskStatus::Submitted);
    EXPECT_EQ(task.ExternalTaskID.value_or(""), extB);
    EXPECT_TRUE(c_.memQueue->HasJob(queue::TaskTypePoll, id));

    const auto logs = c_.taskRepo->GetLogs(id).value();
    // Searched by text, because the log also holds entries written by the two retries.
    const auto late = std::ranges::find_if(logs, [&](const model::TaskLog& l) {
        return l.Message == service::lateAcceptanceText(extA);
    });
    ASSERT_NE(late, logs.end());
    EXPECT_EQ(late->Level, "warn");
    EXPECT_EQ(late->Data->at("externalTaskId").as_string(), extA);
    const std::string log = readFile(config::LogPath());
    EXPECT_NE(log.find("level=WARN msg=已取消的提交仍被网关接受 taskId=" + id +
                       " externalTaskId=" + extA),
              std::string::npos)
        << log;
}
