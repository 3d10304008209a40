#include "app/recovery.h"

#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

namespace reelvane::app {

using namespace std::chrono_literals;

namespace {
constexpr int kBatch = 100;
constexpr auto kPollDelay = 5s;
constexpr auto kDownloadDelay = 3s;
} // namespace

void recoverPendingTasks(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue) {
    if (auto polls = taskRepo.GetPendingTasks(kBatch); !polls) {
        log::error("获取待轮询任务失败", {{"error", polls.error()}});
    } else {
        for (const auto& task : *polls)
            memQueue.EnqueueIn(queue::TaskTypePoll,
                               queue::encodePayload(queue::PollPayload{task.ID}), kPollDelay);
        if (!polls->empty())
            log::info("已恢复待轮询任务", {{"count", polls->size()}});
    }

    auto downloads = taskRepo.GetDownloadPendingTasks(kBatch);
    if (!downloads) {
        log::error("获取待下载任务失败", {{"error", downloads.error()}});
        return;
    }
    for (const auto& task : *downloads)
        memQueue.EnqueueIn(queue::TaskTypeDownload,
                           queue::encodePayload(queue::DownloadPayload{task.ID}), kDownloadDelay);
    if (!downloads->empty())
        log::info("已恢复待下载任务", {{"count", downloads->size()}});
}

} // namespace reelvane::app
