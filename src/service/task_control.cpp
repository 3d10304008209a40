/*
 * Carries out a user's cancel or retry of an existing task. Cancel makes conditional updates, one
 * for each stage a task can be in, and reads the task only when none matched, to explain why.
 * Retry reads the task first, resets it under the attempt number it saw, then calls the gateway on
 * the caller's thread and hands the answer to recordSubmission. Both drop waiting jobs only after
 * the stored state has changed, and publish the task as stored after each change. The class adds
 * no lock of its own: concurrent requests are settled by the conditions on the database updates.
 */
#include "service/task_control.h"

#include "eventbus/channel_bus.h"
#include "model/status.h"
#include "provider/registry.h"
#include "queue/handlers/task_update_message.h"
#include "queue/memory_queue.h"
#include "repository/task_repository.h"
#include "service/submission_outcome.h"
#include "service/task_preparation.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::service {

namespace {

constexpr std::string_view MsgTaskNotFound = "任务不存在";
constexpr std::string_view MsgCancelled = "任务已取消（网关不支持远程取消，已停止跟踪）";
constexpr std::string_view MsgCancelledInFlight =
    "任务已取消（提交进行中，网关可能仍会接受该任务）";
constexpr std::string_view MsgCancelledQueued = "任务已取消（尚未发送到网关）";
constexpr std::string_view MsgCannotCancel = "只能取消排队中、等待中、已提交或处理中的任务";
constexpr std::string_view MsgCannotRetry = "只能重试失败或已取消的任务";

ControlResult outcome(ControlResult::Code code, std::string_view text) {
    return ControlResult{code, std::string(text), {}};
}

} // namespace

// Gives no, one or two rows: an unset value and an empty one both count as nothing to keep. The
// rows are handed to the reset together with the attempt number, before the new submission begins.
std::vector<model::TaskLog> earlierOutcome(const model::Task& task) {
    std::vector<model::TaskLog> logs;
    if (task.ExternalTaskID && !task.ExternalTaskID->empty()) {
        model::TaskLog log;
        log.Level = "info";
        log.Message = fmt::format("重试前的外部任务ID: {}", *task.ExternalTaskID);
        log.Data = boost::json::object{{"externalTaskId", *task.ExternalTaskID}};
        logs.push_back(std::move(log));
    }
    if (task.ErrorMessage && !task.ErrorMessage->empty()) {
        model::TaskLog log;
        log.Level = "error";
        log.Message = fmt::format("重试前的错误: {}", *task.ErrorMessage);
        log.Data = boost::json::object{{"errorMessage", *task.ErrorMessage}};
        logs.push_back(std::move(log));
    }
    return logs;
}

TaskControl::TaskControl(std::shared_ptr<repository::TaskRepository> taskRepo,
                         std::shared_ptr<provider::Registry> registry,
                         std::shared_ptr<queue::MemoryQueue> memQueue,
                         std::shared_ptr<eventbus::ChannelBus> eventBus,
                         std::chrono::milliseconds firstPoll)
    : taskRepo_(std::move(taskRepo)), registry_(std::move(registry)),
      memQueue_(std::move(memQueue)), eventBus_(std::move(eventBus)), firstPoll_(firstPoll) {}

// The stages are tried in the order a task passes through them. If a task moves from queued to
// pending after the first update, the second still catches it, and a move from pending to
// submitted is caught by the third. In the reverse order, a task moving on between two updates
// could slip past all of them.
ControlResult TaskControl::Cancel(std::string_view apiKey, std::string_view taskId) {
    // Not yet sent: it leaves the queue and no gateway ever hears of it.
    const repository::TaskGuard queued{
        {model::TaskStatus::Queued}, std::nullopt, std::string(apiKey)};
    // The place in the queue is cleared in the same update as the status, so no cancelled row
    // keeps a queue position.
    auto dequeued = taskRepo_->UpdateGuarded(
        taskId, queued, {{"status", model::TaskStatus::Cancelled}, {"queue_order", nullptr}});
    if (!dequeued)
        return outcome(ControlResult::Code::Failed, dequeued.error().text);
    if (*dequeued) {
        queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, taskId);
        return outcome(ControlResult::Code::Done, MsgCancelledQueued);
    }
    // A pending task is being handed to its gateway right now: tried first, so that the answer
    // can say the gateway may still take the job.
    const repository::TaskGuard inFlight{
        {model::TaskStatus::Pending}, std::nullopt, std::string(apiKey)};
    const repository::TaskGuard followed{
        {model::TaskStatus::Submitted, model::TaskStatus::Processing},
        std::nullopt,
        std::string(apiKey)};
    const repository::TaskColumns cancel{{"status", model::TaskStatus::Cancelled}};
    auto cancelled = taskRepo_->UpdateGuarded(taskId, inFlight, cancel);
    // Noted before the next update overwrites the result, since it chooses the final message.
    const bool wasInFlight = cancelled && *cancelled;
    // Only a clean miss leads to the next stage; an error skips it and is reported below.
    if (cancelled && !*cancelled)
        cancelled = taskRepo_->UpdateGuarded(taskId, followed, cancel);
    if (!cancelled)
        return outcome(ControlResult::Code::Failed, cancelled.error().text);
    if (!*cancelled) {
        // A guard that matched nothing doesn't say why. Reading by id and key separates a task
        // this key can't see from one that is in a state that can't be cancelled.
        const auto task = taskRepo_->GetByIDAndAPIKey(taskId, apiKey);
        if (!task && task.error().isNotFound())
            return outcome(ControlResult::Code::NotFound, MsgTaskNotFound);
        if (!task)
            return outcome(ControlResult::Code::Failed, task.error().text);
        return outcome(ControlResult::Code::Conflict, MsgCannotCancel);
    }
    // Dropped after the status is stored, so a poll job that starts in between finds the task
    // already cancelled.
    memQueue_->DropTask(taskId);
    queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, taskId);
    return outcome(ControlResult::Code::Done, wasInFlight ? MsgCancelledInFlight : MsgCancelled);
}

ControlResult TaskControl::Retry(std::stop_token token, std::string_view apiKey,
                                 std::string_view taskId) {
    const auto task = taskRepo_->GetByIDAndAPIKey(taskId, apiKey);
    if (!task && task.error().isNotFound())
        return outcome(ControlResult::Code::NotFound, MsgTaskNotFound);
    if (!task)
        return outcome(ControlResult::Code::Failed, task.error().text);
    // An early answer from the row just read; the reset below decides again, since the state may
    // change in between.
    if (task->Status != model::TaskStatus::Failed && task->Status != model::TaskStatus::Cancelled)
        return outcome(ControlResult::Code::Conflict, MsgCannotRetry);

    // The code starts as Done and stays so for an unknown provider or model: those refusals are
    // reported in submission.Error. Both are checked before the reset, so a refused retry leaves
    // the stored outcome untouched.
    ControlResult result;
    result.submission.TaskID = task->ID;
    const std::string providerName = task->Provider ? task->Provider->Name : std::string();
    const auto prov = registry_->Get(providerName);
    if (!prov) {
        result.submission.Error = fmt::format("不支持的渠道: {}", providerName);
        return result;
    }
    if (!task->Model) {
        result.submission.Error = "模型不存在";
        return result;
    }

    // Passing the attempt number that was read lets one of two simultaneous retries win; the other
    // gets false and never reaches the gateway.
    const auto reset =
        taskRepo_->ResetForRetry(task->ID, apiKey, task->SubmitAttempt, earlierOutcome(*task));
    if (!reset)
        return outcome(ControlResult::Code::Failed, reset.error().text);
    // Someone else retried or removed it since it was read.
    if (!*reset)
        return outcome(ControlResult::Code::Conflict, MsgCannotRetry);
    // Must come before recordSubmission, which queues the new job's first poll under the same task
    // id; dropping later would remove that poll as well.
    memQueue_->DropTask(task->ID);
    // Shows the reset task right away, as the gateway call below may take a while.
    queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, task->ID);

    // `task` is still the copy read before the reset. Its parameters are the ones to send again,
    // and its attempt number is one behind: read at 2, the answer is recorded for attempt 3.
    const auto submitted = prov->Submit(token, storedParams(*task));
    std::string failure = recordSubmission(*taskRepo_, *memQueue_, task->ID,
                                           task->SubmitAttempt + 1, submitted, firstPoll_);
    queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, task->ID);
    // Set from the gateway's answer alone. If the task was cancelled during the call, the result
    // carries the external id together with Success false and the late acceptance text.
    if (submitted && submitted->Success)
        result.submission.ExternalTaskID = submitted->ExternalTaskID;
    result.submission.Success = failure.empty();
    result.submission.Error = std::move(failure);
    return result;
}

std::shared_ptr<TaskControl> NewTaskControl(std::shared_ptr<repository::TaskRepository> taskRepo,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<queue::MemoryQueue> memQueue,
                                            std::shared_ptr<eventbus::ChannelBus> eventBus,
                                            std::chrono::milliseconds firstPoll) {
    return std::make_shared<TaskControl>(std::move(taskRepo), std::move(registry),
                                         std::move(memQueue), std::move(eventBus), firstPoll);
}

} // namespace reelvane::service
