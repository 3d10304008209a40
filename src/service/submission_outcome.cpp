/*
 * Turns a gateway's answer to one hand-over into stored state. recordSubmission sorts the answer
 * into refused, finished at once or accepted for later, and writes the matching columns through
 * writeOutcome, which applies them only to the given attempt. What follows depends on that write:
 * a stored image gets its metadata, an accepted job gets its first poll, and a job whose attempt
 * is no longer current only leaves a log row. The database writes go through retryWrite, which
 * sleeps on the calling thread between attempts.
 */
#include "service/submission_outcome.h"

#include "library/media_record.h"
#include "model/status.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <thread>

namespace reelvane::service {

using namespace std::chrono_literals;

namespace {

// The answer's write, retried. Says whether it took effect.
Result<bool> writeOutcome(repository::TaskRepository& taskRepo, const std::string& taskId,
                          std::int64_t attempt, const repository::TaskColumns& columns,
                          const WriteRetry& retry) {
    // Kept apart from the status because there are two ways not to store the answer: an error is
    // worth another attempt, while a clean "false" means the attempt is no longer current and ends
    // the retries at once.
    bool applied = false;
    TRY(retryWrite(
        [&]() -> Status {
            applied = TRY(taskRepo.ApplySubmissionAnswer(taskId, attempt, columns));
            return {};
        },
        retry));
    return applied;
}

// A job the user no longer waits for still runs, and is paid for, on the gateway: it must stay
// findable.
void recordLateAcceptance(repository::TaskRepository& taskRepo, const std::string& taskId,
                          const provider::SubmitResult& outcome, const WriteRetry& retry) {
    log::warn("已取消的提交仍被网关接受",
              {{"taskId", taskId}, {"externalTaskId", outcome.ExternalTaskID}});
    boost::json::object data{{"externalTaskId", outcome.ExternalTaskID}};
    if (!outcome.MediaURL.empty())
        data.emplace("mediaUrl", outcome.MediaURL);
    if (!outcome.LocalMediaPath.empty())
        data.emplace("localMediaPath", outcome.LocalMediaPath);
    model::TaskLog entry;
    entry.Level = "warn";
    entry.Message = lateAcceptanceText(outcome.ExternalTaskID);
    entry.Data = std::move(data);
    // The log row is the last step for such a job, so when the retries run out the failure is only
    // logged; the warning above already holds both ids.
    if (auto st = retryWrite([&] { return taskRepo.AddLog(taskId, entry); }, retry); !st)
        log::warn("写入任务日志失败", {{"taskId", taskId}, {"error", st.error()}});
}

// An image stored by its provider carries its record like a downloaded video.
void recordStoredImage(repository::TaskRepository& taskRepo, const std::string& taskId,
                       const std::string& path) {
    // The record is built from the task as stored, so this must run after the outcome has been
    // written. Failures here are only logged and leave the completed task as it is.
    auto task = taskRepo.GetByID(taskId);
    if (!task || path.empty())
        return;
    // The embedded record and the sidecar are independent: if one fails, the other is still
    // attempted.
    if (auto st = library::embedMediaRecord(path, *task); !st)
        log::warn("写入文件元数据失败", {{"taskId", taskId}, {"path", path}, {"error", st.error()}});
    if (auto st = library::writeSidecar(path, *task); !st)
        log::warn("写入参数文件失败", {{"taskId", taskId}, {"error", st.error()}});
}

} // namespace

std::string lateAcceptanceText(std::string_view externalId) {
    return fmt::format("已取消的提交仍被网关接受，外部任务ID: {}", externalId);
}

Status retryWrite(const std::function<Status()>& write, const WriteRetry& retry) {
    auto pause = retry.firstPause;
    Status st = write();
    // The first write has already run, so the loop covers the remaining ones. With the defaults, 4
    // attempts are separated by pauses of 100, 200 and 400 ms, at most 700 ms of sleep. With
    // attempts at 1 or below, the write still runs once.
    for (int attempt = 1; !st && attempt < retry.attempts; ++attempt) {
        std::this_thread::sleep_for(pause);
        pause *= 2;
        st = write();
    }
    return st;
}

std::string recordSubmission(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue,
                             const std::string& taskId, std::int64_t attempt,
                             const Result<provider::SubmitResult>& outcome,
                             std::chrono::milliseconds firstPoll, const WriteRetry& retry) {
    std::string failure;
    if (!outcome)
        failure = outcome.error().text;
    else if (!outcome->Success)
        failure = outcome->Error.empty() ? "提交失败" : outcome->Error;
    // The text decides the branch, which is why a refusal without a message gets a default one
    // above. The result of the write is dropped: the caller receives the failure whether or not it
    // could be stored.
    if (!failure.empty()) {
        (void)writeOutcome(taskRepo, taskId, attempt,
                           {{"status", model::TaskStatus::Failed}, {"error_message", failure}},
                           retry);
        return failure;
    }

    const std::string& externalId = outcome->ExternalTaskID;
    repository::TaskColumns columns;
    if (outcome->IsCompleted) {
        // Read once so that completion and download carry the same instant.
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
    const auto applied = writeOutcome(taskRepo, taskId, attempt, columns, retry);
    // Returns empty, which callers read as accepted, because the gateway did take the job. No poll
    // is queued, since the task row has no external id to follow.
    if (!applied) {
        log::warn("保存外部任务ID失败",
                  {{"taskId", taskId}, {"externalTaskId", externalId}, {"error", applied.error()}});
        return {};
    }
    // The write went through but matched nothing: the task left this attempt while the gateway was
    // answering.
    if (!*applied) {
        recordLateAcceptance(taskRepo, taskId, *outcome, retry);
        return lateAcceptanceText(externalId);
    }
    // Reached only once the external id is stored, so a first poll can't run ahead of the row it
    // depends on.
    if (outcome->IsCompleted)
        recordStoredImage(taskRepo, taskId, outcome->LocalMediaPath);
    else
        memQueue.EnqueueIn(queue::TaskTypePoll, queue::encodePayload(queue::PollPayload{taskId}),
                           firstPoll);
    return {};
}

} // namespace reelvane::service
