/*
 * Puts unfinished work back on the queue and marks interrupted submissions as failed. Polls and
 * downloads both go through requeueAll, which follows the cursors of a repository query and calls
 * an enqueue function for each task. Errors end in the log, not with the caller, so a failed poll
 * walk does not keep the downloads from being tried.
 */
#include "app/recovery.h"

#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

namespace reelvane::app {

using namespace std::chrono_literals;

namespace {

constexpr int kPage = 100;
constexpr auto kPollDelay = 5s;
constexpr auto kDownloadDelay = 3s;

// Walks the pages of `fetch` and queues a job for each task; gives the number queued, or the
// error that ended the walk before anything was queued.
template <class Fetch, class Queue>
Result<std::size_t> requeueAll(Fetch&& fetch, Queue&& queueOne) {
    std::size_t queued = 0;
    // Empty for the first fetch, then the cursor handed over by the page before; a page without
    // one ends the loop.
    std::optional<repository::TaskCursor> after;
    do {
        auto page = fetch(after);
        if (!page) {
            // If page one queued 100 tasks and page two fails, the result is 100 and not the
            // error.
            if (queued == 0)
                return fail(page.error());
            // The tasks of the missing pages come back through the reconciliation.
            break;
        }
        for (const auto& task : page->Tasks)
            queued += queueOne(task.ID) ? 1 : 0;
        after = std::move(page->Next);
    } while (after);
    return queued;
}

} // namespace

void recoverPendingTasks(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue) {
    auto polls = requeueAll(
        [&](const auto& after) { return taskRepo.GetPendingTasksPage(after, kPage); },
        [&](const std::string& id) {
            return memQueue.EnqueueIn(queue::TaskTypePoll,
                                      queue::encodePayload(queue::PollPayload{id}), kPollDelay);
        });
    if (!polls)
        log::error("获取待轮询任务失败", {{"error", polls.error()}});
    else if (*polls > 0)
        log::info("已恢复待轮询任务", {{"count", *polls}});

    auto downloads = requeueAll(
        [&](const auto& after) { return taskRepo.GetDownloadPendingTasksPage(after, kPage); },
        [&](const std::string& id) {
            return memQueue.EnqueueIn(queue::TaskTypeDownload,
                                      queue::encodePayload(queue::DownloadPayload{id}),
                                      kDownloadDelay);
        });
    if (!downloads)
        log::error("获取待下载任务失败", {{"error", downloads.error()}});
    else if (*downloads > 0)
        log::info("已恢复待下载任务", {{"count", *downloads}});
}

// `startedAt` has to be taken before this run accepts submissions, or its own pending tasks could
// fall under the cutoff.
void failInterruptedSubmissions(repository::TaskRepository& taskRepo, const Timestamp& startedAt) {
    auto count = taskRepo.FailInterruptedSubmissions(startedAt, kInterruptedSubmission);
    if (!count)
        log::error("标记中断的提交失败", {{"error", count.error()}});
    else if (*count > 0)
        log::warn("已将中断的提交标记为失败", {{"count", *count}});
}

} // namespace reelvane::app
