/*
 * Carries out one poll of a remote job per call and decides what the queue does next. ProcessTask
 * loads the task, asks its provider and writes the answer through a guarded update. While the job
 * is unfinished, requeueTask puts the next poll in the delayed pool, so polling is a chain of
 * short jobs and no worker sits out the interval. A completed answer queues the download instead,
 * and every return that queues nothing ends the chain.
 */
#include "queue/handlers/poll_handler.h"

#include "config/config_store.h"
#include "eventbus/channel_bus.h"
#include "model/status.h"
#include "provider/registry.h"
#include "queue/handlers/task_update_message.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

namespace reelvane::queue::handlers {

using namespace std::chrono_literals;

namespace {
constexpr auto kDownloadDelay = 5s;
}

PollHandler::PollHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                         std::shared_ptr<provider::Registry> registry,
                         std::shared_ptr<eventbus::ChannelBus> eventBus,
                         std::shared_ptr<MemoryQueue> memQueue,
                         std::shared_ptr<config::ConfigStore> cfg)
    : taskRepo_(std::move(taskRepo)), registry_(std::move(registry)),
      eventBus_(std::move(eventBus)), memQueue_(std::move(memQueue)), cfg_(std::move(cfg)) {}

Status PollHandler::ProcessTask(std::stop_token token, std::string_view payloadBytes) {
    // TRY hands a decoding error back to the queue, which logs it; nothing is queued again, since
    // no task id is known.
    auto payload = TRY(decodePollPayload(payloadBytes));
    const std::string& id = payload.TaskID;

    auto task = taskRepo_->GetByID(id);
    if (!task) {
        log::warn("任务不存在", {{"taskId", id}, {"error", task.error()}});
        return {};
    }
    // Without the external id there is nothing to ask the provider about, so the chain ends here.
    if (!task->ExternalTaskID || task->ExternalTaskID->empty()) {
        log::warn("没有外部任务ID", {{"taskId", id}});
        return {};
    }
    // Catches a poll that was still waiting in the queue when the task reached a final status.
    if (model::TaskStatus::isFinal(task->Status)) {
        log::debug("任务已结束", {{"taskId", id}});
        return {};
    }
    // A task whose provider row is gone is treated like one whose provider is not registered.
    const std::string providerName = task->Provider ? task->Provider->Name : std::string();
    const auto prov = registry_->Get(providerName);
    if (!prov) {
        log::error("Provider 不存在", {{"taskId", id}, {"provider", providerName}});
        return {};
    }

    log::debug("正在轮询任务", {{"taskId", id}});
    const auto result = prov->Poll(token, *task->ExternalTaskID);
    // A failed call says nothing about the remote job, so the row stays untouched, poll_count
    // included, and the same poll is queued again.
    if (!result) {
        log::error("轮询失败", {{"taskId", id}, {"error", result.error()}});
        requeueTask(id);
        return {};
    }

    const Timestamp now = nowLocal();
    // These three are written whatever the status: with a PollCount of 4 the row gets 5. A status
    // that matches none of the branches below adds no status column, so the stored one stays and
    // polling goes on.
    repository::TaskColumns columns{
        {"poll_count", task->PollCount + 1},
        {"last_poll_at", now},
        {"progress", result->Progress},
    };
    if (result->Status == provider::StatusCompleted) {
        columns.emplace("status", model::TaskStatus::Completed);
        columns.emplace("video_url", result->VideoURL);
        columns.emplace("thumbnail_url", result->ThumbnailURL);
        columns.emplace("completed_at", now);
        // A text that does not parse as RFC 3339 just leaves expires_at out; the completion is
        // stored all the same.
        if (!result->ExpiresAt.empty())
            if (auto expires = parseRfc3339(result->ExpiresAt))
                columns.emplace("expires_at", *expires);
        log::info("任务已完成", {{"taskId", id}});
    } else if (result->Status == provider::StatusProcessing) {
        columns.emplace("status", model::TaskStatus::Processing);
    } else if (result->Status == provider::StatusFailed) {
        columns.emplace("status", model::TaskStatus::Failed);
        columns.emplace("error_message", result->Error);
        columns.emplace("completed_at", now);
        log::warn("任务失败", {{"taskId", id}, {"error", result->Error}});
    }

    // The task may have been cancelled or retried while the gateway answered: then the answer
    // is about a job nobody follows any more and changes nothing.
    const repository::TaskGuard unchanged{
        {model::TaskStatus::Pending, model::TaskStatus::Submitted, model::TaskStatus::Processing},
        *task->ExternalTaskID,
        std::nullopt};
    // The outer result tells whether the update could be run, the inner bool whether the guard
    // matched. On false the method returns before any message or new job.
    const auto written = taskRepo_->UpdateGuarded(id, unchanged, columns);
    if (!written) {
        log::error("更新任务失败", {{"taskId", id}, {"error", written.error()}});
    } else if (!*written) {
        log::debug("任务已结束", {{"taskId", id}});
        return {};
    }
    if (result->Status == provider::StatusCompleted)
        memQueue_->EnqueueIn(TaskTypeDownload, encodePayload(DownloadPayload{id}), kDownloadDelay);

    // Read again because `task` still holds the values from before the update.
    if (auto fresh = taskRepo_->GetByID(id))
        publishTaskUpdate(eventBus_.get(), *fresh);

    if (result->Status != provider::StatusCompleted && result->Status != provider::StatusFailed)
        requeueTask(id);
    return {};
}

void PollHandler::requeueTask(const std::string& taskId) {
    const int interval = cfg_->snapshot()->PollIntervalSec;
    // Runs on the worker thread of this task's own poll job, which is why the queue accepts a
    // second poll for the same key instead of refusing it as a duplicate.
    memQueue_->EnqueueIn(TaskTypePoll, encodePayload(PollPayload{taskId}),
                         std::chrono::seconds(interval));
}

std::shared_ptr<PollHandler> NewPollHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<eventbus::ChannelBus> eventBus,
                                            std::shared_ptr<MemoryQueue> memQueue,
                                            std::shared_ptr<config::ConfigStore> cfg) {
    return std::make_shared<PollHandler>(std::move(taskRepo), std::move(registry),
                                         std::move(eventBus), std::move(memQueue), std::move(cfg));
}

} // namespace reelvane::queue::handlers
