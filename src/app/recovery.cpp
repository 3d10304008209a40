/*
 * Puts the work left over from an earlier run back in motion or closes it. recoverPendingTasks
 * counts the backlog, derives a pace for each kind of job from it, then walks the polls and after
 * them the downloads through requeueAll, which numbers the jobs so that Pacing can give each its
 * delay. failInterruptedSubmissions loops on its own over batches of rows. Both write errors to
 * the log instead of returning them, and look at the stop token before each page or batch.
 */
#include "app/recovery.h"

#include "app/pacing.h"

#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

#include <thread>

namespace reelvane::app {

using namespace std::chrono_literals;

namespace {

constexpr int kPage = 100;
constexpr auto kPollDelay = 5s;
constexpr auto kDownloadDelay = 3s;
// Rows failed by one statement of the start-up clean-up.
constexpr int kFailBatch = 200;
// Between two statements of the walk, so that the requests of the API get the database.
constexpr auto kStepPause = 2ms;
// Walks the pages of `fetch` and queues a job for each task; gives the number queued, or the
// error that ended the walk before anything was queued.
template <class Fetch, class Queue>
Result<std::size_t> requeueAll(std::stop_token stop, Fetch&& fetch, Queue&& queueOne) {
    // Both the result and the number of the next slot: a job the queue refuses uses up no slot, so
    // the next task gets the same number.
    std::size_t queued = 0;
    std::optional<repository::TaskCursor> after;
    do {
        // Tested only between pages, so a page already fetched is queued to its end.
        if (stop.stop_requested())
            break;
        auto page = fetch(after);
        if (!page) {
            if (queued == 0)
                return fail(page.error());
            // The tasks of the missing pages come back through the reconciliation.
            break;
        }
        for (const auto& task : page->Tasks)
            queued += queueOne(task.ID, queued) ? 1 : 0;
        after = std::move(page->Next);
        if (after)
            std::this_thread::sleep_for(kStepPause);
    } while (after);
    return queued;
}

} // namespace

void recoverPendingTasks(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue,
                         std::chrono::seconds pollInterval, std::stop_token stop) {
    auto backlog = taskRepo.CountBacklog();
    if (!backlog) {
        // Logged before the next line replaces the error. With an empty backlog Pacing falls back
        // to its minimum rate, so the recovery still runs.
        log::warn("统计待恢复任务失败", {{"error", backlog.error()}});
        backlog = repository::Backlog{};
    }
    // One start time serves both walks. If the poll walk took 4 s, the first download, due at 3 s,
    // is queued with no delay.
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
    };
    // With 6000 polls over 60 s the pace is 100 a second, so job 50 is due at 5000 + 500 = 5500
    // ms; with 600 the minimum of 20 a second applies and it is due at 7500 ms.
    const Pacing polling(kPollDelay, backlog->polls, pollInterval);
    auto polls = requeueAll(
        stop, [&](const auto& after) { return taskRepo.GetPendingTasksPage(after, kPage); },
        [&](const std::string& id, std::size_t n) {
            return memQueue.EnqueueIn(queue::TaskTypePoll,
                                      queue::encodePayload(queue::PollPayload{id}),
                                      polling.delayOf(n, elapsed()));
        });
    if (!polls)
        log::error("获取待轮询任务失败", {{"error", polls.error()}});
    else if (*polls > 0)
        log::info("已恢复待轮询任务", {{"count", *polls}});

    const Pacing downloading(kDownloadDelay, backlog->downloads, pollInterval);
    auto downloads = requeueAll(
        stop, [&](const auto& after) { return taskRepo.GetDownloadPendingTasksPage(after, kPage); },
        [&](const std::string& id, std::size_t n) {
            return memQueue.EnqueueIn(queue::TaskTypeDownload,
                                      queue::encodePayload(queue::DownloadPayload{id}),
                                      downloading.delayOf(n, elapsed()));
        });
    if (!downloads)
        log::error("获取待下载任务失败", {{"error", downloads.error()}});
    else if (*downloads > 0)
        log::info("已恢复待下载任务", {{"count", *downloads}});
}

void failInterruptedSubmissions(repository::TaskRepository& taskRepo, const Timestamp& startedAt,
                                std::stop_token stop) {
    std::int64_t total = 0;
    while (!stop.stop_requested()) {
        auto count =
            taskRepo.FailInterruptedSubmissions(startedAt, kInterruptedSubmission, kFailBatch);
        if (!count) {
            log::error("标记中断的提交失败", {{"error", count.error()}});
            break;
        }
        total += *count;
        // A short batch means nothing is left: 450 rows go as 200, 200 and 50, while 400 need a
        // third statement that finds none.
        if (*count < kFailBatch)
            break;
        std::this_thread::sleep_for(kStepPause);
    }
    if (total > 0)
        log::warn("已将中断的提交标记为失败", {{"count", total}});
}

} // namespace reelvane::app
