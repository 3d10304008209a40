#pragma once

#include "queue/delayed_pool.h"
#include "queue/job_registry.h"
#include "queue/queue_task.h"
#include "queue/ready_queue.h"
#include "support/error.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace reelvane::queue {

// Runs one job: gets the queue's token, which is cancelled when the queue stops, and the payload.
using Handler = std::function<Status(std::stop_token, std::string_view payload)>;

struct MemoryQueueOptions {
    // Period of the scheduler that moves due jobs from the delayed pool to the ready queue.
    std::chrono::steady_clock::duration tick = std::chrono::seconds(1);
};

// The in-memory job queue: jobs due now go to a bounded ready queue, delayed jobs wait in a pool
// until the scheduler finds them due; a fixed set of workers runs them. Nothing survives a stop.
class MemoryQueue {
public:
    explicit MemoryQueue(std::size_t capacity, MemoryQueueOptions options = {});
    // Stops the queue if it still runs.
    ~MemoryQueue();
    MemoryQueue(const MemoryQueue&) = delete;
    MemoryQueue& operator=(const MemoryQueue&) = delete;

    // Binds `handler` to `type`, replacing an earlier binding. Only before Start.
    void RegisterHandler(const TaskType& type, Handler handler);

    // Makes the job due now. Dropped, with a warning, when the ready queue is full. Never waits.
    // Refused when the task of the payload already has a job of this type waiting or running
    // (a running job may queue its own successor). Says whether the job was taken.
    bool Enqueue(const TaskType& type, std::string payload);

    // Puts the job in the delayed pool, due `delay` from now. Only the scheduler moves it on,
    // so even a zero delay waits for the next tick. Refused like Enqueue for a duplicate.
    bool EnqueueIn(const TaskType& type, std::string payload,
                   std::chrono::steady_clock::duration delay);

    // Like Enqueue, but a job of the same type and task waiting in the delayed pool is taken out
    // first, so a request to act now is not refused because the next turn is scheduled later.
    bool EnqueueNow(const TaskType& type, std::string payload);

    // Whether the task has a job of this type waiting or running.
    bool HasJob(const TaskType& type, std::string_view taskId) const;

    // Removes every waiting job of the task, of any type. A job already running goes on.
    // Gives the number removed.
    std::size_t DropTask(std::string_view taskId);

    // Starts the scheduler and `workers` workers; does nothing while running.
    void Start(int workers);

    // Cancels the queue's token for good, waits for the scheduler and every running handler, and
    // drops the jobs still waiting. Does nothing when not running.
    void Stop();

    // Jobs waiting in the ready queue and in the delayed pool.
    std::size_t PendingCount() const;

private:
    void runScheduler(std::stop_token stop);
    void runWorker(std::stop_token stop);
    void runJob(const QueueTask& job, std::stop_token stop);
    bool reserve(const QueueTask& job);

    const MemoryQueueOptions options_;
    std::stop_source cancel_;
    ReadyQueue tasks_;
    DelayedPool delayedPool_;
    JobRegistry registry_;
    std::unordered_map<TaskType, Handler> handlers_;

    std::mutex lifecycleMu_;
    std::vector<std::thread> threads_;
    bool running_ = false;

    // Lets the scheduler sleep until its next tick or the cancellation, whichever comes first.
    std::mutex tickMu_;
    std::condition_variable_any tickWake_;
};

std::shared_ptr<MemoryQueue> NewMemoryQueue(std::size_t capacity, MemoryQueueOptions options = {});

} // namespace reelvane::queue
