#include "queue/memory_queue.h"

#include "queue/payload.h"
#include "support/logger.h"

#include <algorithm>
#include <exception>

namespace reelvane::queue {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// The registry key of a job: its type and the task id of its payload. Empty for a payload that
// names no task; such jobs are never refused.
std::string jobKey(std::string_view type, std::string_view taskId) {
    // Poll and download payloads have the same shape, so the poll decoder serves for both. Type
    // "task:poll" and id "42" give "task:poll", a newline and "42", which differs from the
    // download key of the same task.
    if (taskId.empty())
        return {};
    std::string key(type);
    key += '\n';
    key += taskId;
    return key;
}

std::string jobKey(const QueueTask& job) {
    const auto payload = decodePollPayload(job.Payload);
    return payload ? jobKey(job.Type, payload->TaskID) : std::string();
}

std::string taskIdOf(const QueueTask& job) {
    const auto payload = decodePollPayload(job.Payload);
    return payload ? payload->TaskID : std::string();
}

// How soon a pass that found the ready queue full tries again.
constexpr auto kRefillPause = 50ms;

// The key of the job this worker thread is running, so that it may queue its own successor.
thread_local const std::string* runningKey = nullptr;

} // namespace

MemoryQueue::MemoryQueue(std::size_t capacity, MemoryQueueOptions options)
    : options_(options), tasks_(capacity) {}

// The threads use this object's members, and destroying a std::thread that is still joinable ends
// the program, so they are joined first.
MemoryQueue::~MemoryQueue() {
    Stop();
}

// The map has no lock: workers read it freely, which is why bindings must be complete before they
// start.
void MemoryQueue::RegisterHandler(const TaskType& type, Handler handler) {
    handlers_[type] = std::move(handler);
}

bool MemoryQueue::reserve(const QueueTask& job) {
    const std::string key = jobKey(job);
    if (key.empty())
        return true;
    // The caller counts as the running job only if this thread is inside runJob with the same key;
    // another thread, or a handler of another type, does not.
    if (registry_.reserve(key, runningKey != nullptr && *runningKey == key))
        return true;
    log::debug("任务已在队列中", {{"type", job.Type}, {"taskId", taskIdOf(job)}});
    return false;
}

bool MemoryQueue::Enqueue(const TaskType& type, std::string payload) {
    QueueTask job{type, std::move(payload), Clock::now()};
    if (!reserve(job))
        return false;
    if (tasks_.tryPush(job))
        return true;
    // tryPush leaves the job untouched when it fails, so the key can still be worked out from its
    // payload.
    if (const std::string key = jobKey(job); !key.empty())
        registry_.released(key);
    log::warn("队列已满，任务被丢弃", {{"type", type}});
    return false;
}

bool MemoryQueue::EnqueueIn(const TaskType& type, std::string payload, Clock::duration delay) {
    QueueTask job{type, std::move(payload), Clock::now() + delay};
    if (!reserve(job))
        return false;
    delayedPool_.add(std::move(job));
    return true;
}

bool MemoryQueue::EnqueueNow(const TaskType& type, std::string payload) {
    // The payload is copied here because the original is still needed for Enqueue below.
    const QueueTask job{type, payload, Clock::now()};
    if (const std::string key = jobKey(job); !key.empty()) {
        const auto sameJob = [&key](const QueueTask& waiting) { return jobKey(waiting) == key; };
        for (const auto& waiting : delayedPool_.removeIf(sameJob))
            registry_.released(jobKey(waiting));
    }
    return Enqueue(type, std::move(payload));
}

bool MemoryQueue::HasJob(const TaskType& type, std::string_view taskId) const {
    const std::string key = jobKey(type, taskId);
    return !key.empty() && registry_.has(key);
}

std::size_t MemoryQueue::DropTask(std::string_view taskId) {
    const auto ofTask = [taskId](const QueueTask& job) { return taskIdOf(job) == taskId; };
    // The pool first: a job the scheduler moves meanwhile is then found in the ready queue.
    auto removed = delayedPool_.removeIf(ofTask);
    for (auto& job : tasks_.removeIf(ofTask))
        removed.push_back(std::move(job));
    // A job without a task id gives an empty key; no slot has that key, so releasing it changes
    // nothing.
    for (const auto& job : removed)
        registry_.released(jobKey(job));
    return removed.size();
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

// Must not be called from a handler: it joins the worker threads, and a thread cannot join itself.
void MemoryQueue::Stop() {
    std::lock_guard lock(lifecycleMu_);
    if (!running_)
        return;
    cancel_.request_stop();
    for (std::thread& t : threads_)
        t.join();
    // Cleared only after the joins, when no scheduler or worker can still add, take or finish a
    // job.
    threads_.clear();
    tasks_.clear();
    delayedPool_.clear();
    registry_.clear();
    running_ = false;
    log::info("内存队列已停止");
}

std::size_t MemoryQueue::PendingCount() const {
    // Running jobs are not counted. The sizes are read one after the other, so a job moved to the
    // ready queue in between is missed.
    return tasks_.size() + delayedPool_.size();
}

void MemoryQueue::runScheduler(std::stop_token stop) {
    auto next = Clock::now() + options_.tick;
    auto wake = next;
    std::unique_lock lock(tickMu_);
    for (;;) {
        // Nothing but the clock or the cancellation ends this wait.
        tickWake_.wait_until(lock, stop, wake, [] { return false; });
        if (stop.stop_requested())
            return;
        bool dueLeft = false;
        delayedPool_.moveDue(Clock::now(), tasks_, &dueLeft);
        const auto now = Clock::now();
        if (next <= now) {
            next += options_.tick;
            // A pass that overran its tick skips the ticks it missed rather than running them
            // back to back.
            if (next <= now)
                next = now + options_.tick;
        }
        // A backlog larger than the ready queue is offered again as the workers make room, not
        // a whole tick later, so that it runs at the pace of the workers.
        wake = dueLeft ? std::min(next, now + kRefillPause) : next;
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
    const std::string key = jobKey(job);
    const auto handler = handlers_.find(job.Type);
    if (handler == handlers_.end()) {
        if (!key.empty())
            registry_.released(key);
        log::warn("未知任务类型", {{"type", job.Type}});
        return;
    }
    if (!key.empty())
        registry_.started(key);
    // Points at a local of this call, so it has to be reset before the key goes out of scope.
    runningKey = &key;
    // A handler's exception ends here, like an error it returns: the worker carries on.
    Status result;
    try {
        result = handler->second(stop, job.Payload);
    } catch (const std::exception& e) {
        result = fail(e.what());
    } catch (...) {
        result = fail("未知异常");
    }
    runningKey = nullptr;
    // Comes after the handler, so that a successor it queued was judged while this job still
    // counted as running.
    if (!key.empty())
        registry_.finished(key);
    if (!result)
        log::error("任务处理失败", {{"type", job.Type}, {"error", result.error()}});
}

std::shared_ptr<MemoryQueue> NewMemoryQueue(std::size_t capacity, MemoryQueueOptions options) {
    return std::make_shared<MemoryQueue>(capacity, options);
}

} // namespace reelvane::queue
