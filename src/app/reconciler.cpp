/*
 * Runs a background thread that asks the repository for silent in-flight tasks at a fixed period
 * and puts a poll for each back on the in-memory queue. Start spawns the thread, which alternates
 * between a wait and RunOnce until Stop or the destructor ends it. RunOnce takes a new settings
 * snapshot, so a changed poll interval counts from the next pass.
 */
#include "app/reconciler.h"

#include "config/config_store.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/task_repository.h"
#include "support/logger.h"

namespace reelvane::app {

namespace {
// More than the ready queue holds: a pass never has to come back for the rest.
constexpr int kMaxPerPass = 1000;
} // namespace

Reconciler::Reconciler(std::shared_ptr<repository::TaskRepository> taskRepo,
                       std::shared_ptr<queue::MemoryQueue> memQueue,
                       std::shared_ptr<config::ConfigStore> settings,
                       std::chrono::milliseconds period)
    : taskRepo_(std::move(taskRepo)), memQueue_(std::move(memQueue)),
      settings_(std::move(settings)), period_(period) {}

Reconciler::~Reconciler() {
    Stop();
}

void Reconciler::Start() {
    if (thread_.joinable())
        return;
    thread_ = std::jthread([this](std::stop_token stop) {
        std::unique_lock lock(mu_);
        // The predicate never turns true, so the wait gives false both after a full period and on
        // a stop request; the second check tells the two apart.
        while (!wake_.wait_for(lock, stop, period_, [] { return false; }) &&
               !stop.stop_requested()) {
            lock.unlock();
            RunOnce();
            lock.lock();
        }
    });
}

void Reconciler::Stop() {
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    thread_.join();
}

std::size_t Reconciler::RunOnce() {
    const auto interval = std::chrono::seconds(settings_->snapshot()->PollIntervalSec);
    Timestamp before = nowUtc();
    // With a poll interval of 30 s the cutoff lies 60 s back.
    before.at -= 2 * interval;
    auto ids = taskRepo_->GetSilentInFlightTasks(before, kMaxPerPass);
    if (!ids) {
        log::error("查找遗失的轮询任务失败", {{"error", ids.error()}});
        return 0;
    }
    std::size_t queued = 0;
    for (const auto& id : *ids) {
        if (memQueue_->HasJob(queue::TaskTypePoll, id))
            continue;
        if (memQueue_->EnqueueIn(queue::TaskTypePoll, queue::encodePayload(queue::PollPayload{id}),
                                 std::chrono::seconds(0)))
            ++queued;
    }
    if (queued > 0)
        log::warn("已重新排队遗失的轮询任务", {{"count", queued}});
    return queued;
}

} // namespace reelvane::app
