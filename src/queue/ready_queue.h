#pragma once

#include "queue/queue_task.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

namespace reelvane::queue {

// The bounded first-in-first-out queue of jobs that are due. Producers never wait on it; workers
// wait for the next job or for the queue's token.
class ReadyQueue {
public:
    explicit ReadyQueue(std::size_t capacity) : capacity_(capacity) {}
    ReadyQueue(const ReadyQueue&) = delete;
    ReadyQueue& operator=(const ReadyQueue&) = delete;

    // Moves `task` in when there is room and says so; leaves it untouched when the queue is full.
    bool tryPush(QueueTask& task);

    // The oldest job, or nothing once `stop` is requested (jobs still waiting stay where they are).
    std::optional<QueueTask> pop(std::stop_token stop);

    std::size_t size() const;
    void clear();
    // Takes out every waiting job for which `match` holds and hands them back.
    std::vector<QueueTask> removeIf(const std::function<bool(const QueueTask&)>& match);

private:
    const std::size_t capacity_;
    mutable std::mutex mu_;
    std::condition_variable_any available_;
    std::deque<QueueTask> jobs_;
};

} // namespace reelvane::queue
