// Work that must not get lost: silent in-flight tasks, cut-off submissions, the external id of
// an accepted job, and the answer of a poll for a task cancelled meanwhile.

#include "flow/flow_fixture.h"

#include "app/reconciler.h"
#include "app/recovery.h"
#include "config/paths.h"
#include "database/sqlite.h"
#include "model/status.h"
#include "queue/handlers/poll_handler.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "service/task_control.h"
#include "service/task_service.h"

#include <thread>

using namespace reelvane;
using namespace reelvane::testutil;
using namespace std::chrono_literals;

namespace {

// Every task here belongs to this key; cancelling and the statistics are both asked for under it.
constexpr const char* kKey = "key-1";

service::CreateTaskRequest sora2m() {
    service::CreateTaskRequest r;
    r.Provider = "sora2m";
    r.Model = "sora-2";
    r.Prompt = "小猫跳舞";
    r.Duration = 10;
    r.AspectRatio = "16:9";
    return r;
}

class LostWork : public FlowFixture {
protected:
    // The program with its queue stopped: jobs stay where they are put.
    void start() {
        startProgram([](config::Config& cfg) { cfg.PollIntervalSec = 30; });
        // A stopped queue still accepts jobs but runs none, so tests can look at exactly what was
        // queued.
        c_.memQueue->Stop();
    }

    // A task without an external id stands for a submission whose acceptance was never recorded;
    // there is nothing to poll the gateway with.
    std::string addTask(std::string status, std::optional<std::string> externalId) {
        model::Task t;
        t.APIKey = kKey;
        t.ProviderID = "p";
        t.ModelID = "m";
        t.Prompt = "p";
        t.Status = std::move(status);
        t.ExternalTaskID = std::move(externalId);
        EXPECT_TRUE(c_.taskRepo->Create(t));
        return t.ID;
    }

    void exec(const std::string& sql) { ASSERT_TRUE(c_.db->connect().exec(sql)) << sql; }

    // Last written long ago.
    void age(const std::string& id) {
        // Written straight to the table, so a task looks long silent without the test having to
        // wait.
        exec("UPDATE tasks SET updated_at = '2020-01-01 00:00:00+00:00' WHERE id = '" + id + "'");
    }

    // The next `times` writes of an external id fail as if the database were locked.
    void lockExternalIdWrites(int times) {
        // The counter lives in the database because the trigger must change it itself. With
        // `times` = 2 it goes 2, 1, 0: two writes fail and the third passes.
        exec("CREATE TABLE lock_left (n INTEGER)");
        exec("INSERT INTO lock_left VALUES (" + std::to_string(times) + ")");
        // RAISE(FAIL) keeps the changes made before it, so the countdown survives the failing
        // statement. ABORT or ROLLBACK would undo the decrement, and the writes would fail
        // forever. Inserts do not fire the trigger, so creating a task still works.
        exec("CREATE TRIGGER lock_external_id BEFORE UPDATE OF external_task_id ON tasks "
             "WHEN (SELECT n FROM lock_left) > 0 BEGIN UPDATE lock_left SET n = n - 1; "
             "SELECT RAISE(FAIL, 'database is locked'); END");
    }
};

} // namespace

// Only `lost` meets every condition. `chained` has a job waiting, `fresh` was written just now,
// `done` is finished and `neverSent` has no external id.
TEST_F(LostWork, ReconciliationRequeuesOnlySilentInFlightTasksWithoutAJob) {
    start();
    const std::string lost = addTask("processing", "ext-lost");
    const std::string chained = addTask("submitted", "ext-chained");
    const std::string fresh = addTask("processing", "ext-fresh");
    const std::string done = addTask("completed", "ext-done");
    const std::string neverSent = addTask("processing", std::nullopt);
    for (const auto& id : {lost, chained, done, neverSent})
        age(id);
    ASSERT_TRUE(c_.memQueue->EnqueueIn(queue::TaskTypePoll,
                                       queue::encodePayload(queue::PollPayload{chained}), 30s));

    app::Reconciler reconciler(c_.taskRepo, c_.memQueue, c_.settings);
    EXPECT_EQ(reconciler.RunOnce(), 1u);
    EXPECT_TRUE(c_.memQueue->HasJob(queue::TaskTypePoll, lost));
    EXPECT_FALSE(c_.memQueue->HasJob(queue::TaskTypePoll, fresh));
    // The two jobs are the one put in for `chained` and the new one for `lost`.
    EXPECT_EQ(c_.memQueue->PendingCount(), 2u);
    // Found once: its job now waits.
    EXPECT_EQ(reconciler.RunOnce(), 0u);
    EXPECT_NE(readFile(config::LogPath()).find("msg=已重新排队遗失的轮询任务 count=1"),
              std::string::npos);
}

TEST_F(LostWork, ATaskWhosePollWasDroppedIsPolledAgain) {
    startProgram([](config::Config& cfg) { cfg.PollIntervalSec = 0; });
    auto req = sora2m();
    const auto submitted = c_.taskService->Submit({}, kKey, req);
    ASSERT_TRUE(submitted.Success) << submitted.Error;
    // The chain's job vanishes, as a job dropped by a full queue does.
    c_.memQueue->DropTask(submitted.TaskID);
    // Without an old timestamp the task would count as fresh and be passed over.
    age(submitted.TaskID);

    app::Reconciler reconciler(c_.taskRepo, c_.memQueue, c_.settings, 50ms);
    reconciler.Start();
    // Waiting for the finished download shows that the whole chain is running again, not just that
    // a single poll was queued.
    const auto task = waitForTask(
        submitted.TaskID,
        [](const model::Task& t) { return t.DownloadStatus == model::DownloadStatus::Completed; },
        30s);
    EXPECT_EQ(task.DownloadStatus, model::DownloadStatus::Completed);
}

// More of them than one statement fails: the clean-up goes on until none is left.
TEST_F(LostWork, SubmissionsCutOffByAnEarlierRunAreFailed) {
    start();
    const std::string cut = addTask("pending", std::nullopt);
    // With `cut` this makes 451 interrupted submissions, the number expected in both the
    // statistics and the log.
    for (int i = 0; i < 450; ++i)
        addTask("pending", std::nullopt);
    exec("UPDATE tasks SET updated_at = '2020-01-01 00:00:00+00:00'");
    // Taken after the old rows are aged and before `born` is created, so that it falls between the
    // two. The order of these lines is what the test rests on.
    const Timestamp startedAt = nowUtc();
    const std::string born = addTask("pending", std::nullopt); // after this run began

    app::failInterruptedSubmissions(*c_.taskRepo, startedAt);
    EXPECT_EQ(readTask(cut).Status, model::TaskStatus::Failed);
    EXPECT_EQ(readTask(cut).ErrorMessage.value_or(""), app::kInterruptedSubmission);
    EXPECT_EQ(readTask(born).Status, model::TaskStatus::Pending);
    EXPECT_EQ(c_.taskRepo->GetStatsByAPIKey(kKey, "").Failed, 451);
    EXPECT_NE(readFile(config::LogPath()).find("msg=已将中断的提交标记为失败 count=451"),
              std::string::npos);
}

TEST_F(LostWork, TheExternalIdOfAnAcceptedJobSurvivesAFewFailedWrites) {
    start();
    // The table and the trigger need the database that start() sets up, so they come after it.
    lockExternalIdWrites(2);
    auto req = sora2m();
    const auto result = c_.taskService->Submit({}, kKey, req);
    ASSERT_TRUE(result.Success) << result.Error << (result.Errors.empty() ? "" : result.Errors[0]);
    const auto task = readTask(result.TaskID);
    EXPECT_EQ(task.Status, model::TaskStatus::Submitted);
    EXPECT_EQ(task.ExternalTaskID.value_or(""), result.ExternalTaskID);
    // The poll job must exist as well, otherwise the stored id would be of no use until a
    // reconciliation.
    EXPECT_TRUE(c_.memQueue->HasJob(queue::TaskTypePoll, result.TaskID));
}

TEST_F(LostWork, AnExternalIdThatCannotBeStoredIsLoggedWithTheTask) {
    start();
    // Far more failures than there are attempts, so the id never reaches the row.
    lockExternalIdWrites(1000);
    auto req = sora2m();
    const auto result = c_.taskService->Submit({}, kKey, req);
    // The gateway has accepted the job, so the caller still gets its id. The row stays pending
    // without it, and the log line is what ties the two ids together.
    ASSERT_FALSE(result.ExternalTaskID.empty());
    EXPECT_EQ(readTask(result.TaskID).Status, model::TaskStatus::Pending);
    const std::string log = readFile(config::LogPath());
    EXPECT_NE(log.find("msg=保存外部任务ID失败 taskId=" + result.TaskID +
                       " externalTaskId=" + result.ExternalTaskID),
              std::string::npos)
        << log;
}

TEST_F(LostWork, APollRunningWhileItsTaskIsCancelledChangesNothing) {
    start();
    auto req = sora2m();
    const auto result = c_.taskService->Submit({}, kKey, req);
    ASSERT_TRUE(result.Success) << result.Error << (result.Errors.empty() ? "" : result.Errors[0]);
    // Removes the poll queued by the submission, so a job found at the end could only come from
    // the poll run below.
    c_.memQueue->DropTask(result.TaskID);
    // Set after the submission so that only the poll is slowed down. The cancellation at about 200
    // ms then falls between the poll's request and its answer at about 800 ms.
    mock_->setFailures(mockgateway::Channel::M, {.delay = 800ms});

    std::thread poll([&] {
        (void)c_.pollHandler->ProcessTask({},
                                          queue::encodePayload(queue::PollPayload{result.TaskID}));
    });
    std::this_thread::sleep_for(200ms);
    const auto cancelled = c_.taskControl->Cancel(kKey, result.TaskID);
    // Results are checked only after the join: an assertion that returned earlier would destroy a
    // running thread object and end the whole test program.
    poll.join();

    EXPECT_EQ(cancelled.code, service::ControlResult::Code::Done);
    const auto task = readTask(result.TaskID);
    EXPECT_EQ(task.Status, model::TaskStatus::Cancelled);
    // The late answer must leave no trace: no new status, no counted poll and no next poll in the
    // queue.
    EXPECT_EQ(task.PollCount, 0);
    EXPECT_FALSE(c_.memQueue->HasJob(queue::TaskTypePoll, result.TaskID));
}
