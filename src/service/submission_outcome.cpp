/*
 * Turns a gateway's answer for a task into a database write and, for a job still running, a queued
 * first poll. recordSubmission sorts the answer into failed, finished or accepted and picks the
 * columns to store. writeOutcome applies them while the row is still pending, going through
 * retryWrite, which sleeps on the calling thread. The poll is queued after the write, and only
 * when that write took effect.
 */
#include "service/submission_outcome.h"

#include "model/status.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

#include <thread>

namespace reelvane::service {

using namespace std::chrono_literals;

namespace {

// Only the status is checked; the two conditions left empty do not apply.
const repository::TaskGuard stillPending{{model::TaskStatus::Pending}, std::nullopt, std::nullopt};

// The guarded write, retried; when the task is no longer pending (cancelled meanwhile), only the
// external id is stored. Says whether the guarded write took effect.
Result<bool> writeOutcome(repository::TaskRepository& taskRepo, const std::string& taskId,
                          const repository::TaskColumns& columns, const std::string& externalId,
                          const WriteRetry& retry) {
    // Set from inside the retried lambda. A guard that does not match counts as a successful
    // write, so retryWrite stops there; only an error from the repository is tried again.
    bool applied = false;
    auto st = retryWrite(
        [&]() -> Status {
            auto done = taskRepo.UpdateGuarded(taskId, stillPending, columns);
            if (!done)
                return fail(done.error());
            applied = *done;
            return {};
        },
        retry);
    // Update has no guard, so the status must stay out of its columns or it would overwrite the
    // cancellation. This write gets a full set of attempts of its own.
    if (st && !applied && !externalId.empty())
        st = retryWrite(
            [&] {
                return taskRepo.Update(taskId, {{"external_task_id", externalId}});
            },
            retry);
    if (!st)
        return fail(st.error());
    return applied;
}

} // namespace

Status retryWrite(const std::function<Status()>& write, const WriteRetry& retry) {
    auto pause = retry.firstPause;
    Status st = write();
    // With the defaults, four attempts are separated by pauses of 100, 200 and 400 ms, so a
    // lasting failure blocks the caller for at least 700 ms. An attempts value of 0 or less still
    // runs the write once, above.
    for (int attempt = 1; !st && attempt < retry.attempts; ++attempt) {
        std::this_thread::sleep_for(pause);
        pause *= 2;
        st = write();
    }
    return st;
}

std::string recordSubmission(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue,
                             const std::string& taskId,
                             const Result<provider::SubmitResult>& outcome,
                             std::chrono::milliseconds firstPoll, const WriteRetry& retry) {
    // An empty string means that the gateway accepted the task, both for the check below and for
    // the caller. That is why a refusal without a text of its own gets a fallback message.
    std::string failure;
    if (!outcome)
        failure = outcome.error().text;
    else if (!outcome->Success)
        failure = outcome->Error.empty() ? "提交失败" : outcome->Error;
    // The empty external id makes writeOutcome skip its second write. The gateway's failure is
    // returned whether or not the row could be updated.
    if (!failure.empty()) {
        (void)writeOutcome(taskRepo, taskId,
                           {{"status", model::TaskStatus::Failed}, {"error_message", failure}}, {},
                           retry);
        return failure;
    }

    const std::string& externalId = outcome->ExternalTaskID;
    repository::TaskColumns columns;
    if (outcome->IsCompleted) {
        // One reading of the clock serves both time columns, so they are equal. With the download
        // marked completed, the row also stays out of GetDownloadPendingTasks.
        const Timestamp now = nowLocal();
        columns = {{"external_task_id", externalId},
                   {"status", model::TaskStatus::Completed},
                   {"progress", 100},
                   {"video_url", outcome->MediaURL},
                   {"local_video_path", outcome->LocalMediaPath},
                   {"download_status", model::DownloadStatus::Completed},
                   {"completed_at", now},
                   {"downloaded_at", now}};
    } else {
        columns = {{"external_task_id", externalId}, {"status", model::TaskStatus::Submitted}};
    }
    const auto applied = writeOutcome(taskRepo, taskId, columns, externalId, retry);
    // The return value stays empty because the gateway did accept the job; a failed write is not
    // reported as a failed submission. No poll is queued in this case.
    if (!applied) {
        log::warn("保存外部任务ID失败",
                  {{"taskId", taskId}, {"externalTaskId", externalId}, {"error", applied.error()}});
        return {};
    }
    // A false value means the task left "pending" during the gateway call, so it must not be
    // tracked. A job that is already completed has nothing to poll for.
    if (*applied && !outcome->IsCompleted)
        memQueue.EnqueueIn(queue::TaskTypePoll, queue::encodePayload(queue::PollPayload{taskId}),
                           firstPoll);
    return {};
}

} // namespace reelvane::service
