#include "queue/memory_queue.h"

#include "support/logger.h"

#include <exception>

namespace reelvane::queue {

using Clock = std::chrono::steady_clock;

MemoryQueue::MemoryQueue(std::size_t capacity, MemoryQueueOptions options)
    : options_(options), tasks_(capacity) {}

MemoryQueue::~MemoryQueue() {
    Stop();
}

void MemoryQueue::RegisterHandler(const TaskType& type, Handler handler) {
    handlers_[type] = std::move(handler);
}

void MemoryQueue::Enqueue(const TaskType& type, std::string payload) {
    QueueTask job{type, std::move(payload), Clock::now()};
    if (!tasks_.tryPush(job))
        log::warn("队列已满，任务被丢弃", {{"type", type}});
}

void MemoryQueue::EnqueueIn(const TaskType& type, std::string payload, Clock::duration delay) {
    delayedPool_.add(QueueTask{type, std::move(payload), Clock::now() + delay});
}

void MemoryQueue::Start(int workers) {
    std::lock_guard lock(lifecycleMu_);
    if (running_)
        return;
    running_ = true;
    const std::stop_token stop = cancel_.get_token();
    threads_.emplace_back([this, stop] { runScheduler(stop); });
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this, stop] { runWorker(stop); });
    log::info("内存队列已启动", {{"workers", workers}});
}

void MemoryQueue::Stop() {
    std::lock_guard lock(lifecycleMu_);
    if (!running_)
        return;
    cancel_.request_stop();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    tasks_.clear();
    delayedPool_.clear();
    running_ = false;
    log::info("内存队列已停止");
}

std::size_t MemoryQueue::PendingCount() const {
    return tasks_.size() + delayedPool_.size();
}

void MemoryQueue::runScheduler(std::stop_token stop) {
    auto next = Clock::now() + options_.tick;
    std::unique_lock lock(tickMu_);
    for (;;) {
        // Nothing but the clock or the cancellation ends this wait.
        tickWake_.wait_until(lock, stop, next, [] { return false; });
        if (stop.stop_requested())
            return;
        delayedPool_.moveDue(Clock::now(), tasks_);
        next += options_.tick;
        // A pass that overran its tick skips the ticks it missed rather than running them
        // back to back.
        if (const auto now = Clock::now(); next <= now)
            next = now + options_.tick;
    }
}

void MemoryQueue::runWorker(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::optional<QueueTask> job = tasks_.pop(stop);
        if (!job)
            return;
        runJob(*job, stop);
    }
}

void MemoryQueue::runJob(const QueueTask& job, std::stop_token stop) {
    const auto handler = handlers_.find(job.Type);
    if (handler == handlers_.end()) {
        log::warn("未知任务类型", {{"type", job.Type}});
        return;
    }
    // A handler's exception ends here, like an error it returns: the worker carries on.
    Status result;
    try {
        result = handler->second(stop, job.Payload);
    } catch (const std::exception& e) {
        result = fail(e.what());
    } catch (...) {
        result = fail("未知异常");
    }
    if (!result)
        log::error("任务处理失败", {{"type", job.Type}, {"error", result.error()}});
}

std::shared_ptr<MemoryQueue> NewMemoryQueue(std::size_t capacity, MemoryQueueOptions options) {
    return std::make_shared<MemoryQueue>(capacity, options);
}

} // namespace reelvane::queue
