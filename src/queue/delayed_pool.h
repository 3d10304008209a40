#pragma once

#include "queue/queue_task.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace reelvane::queue {

class ReadyQueue;

// Jobs waiting for their time, oldest insertion first.
class DelayedPool {
public:
    void add(QueueTask task);

    // Offers every job due strictly before `now` to `ready`, in pool order. A job the ready
    // queue has no room for keeps its place for the next pass, and so does every due job after
    // it (`dueLeft` then says so). Returns the number moved.
    std::size_t moveDue(std::chrono::steady_clock::time_point now, ReadyQueue& ready,
                        bool* dueLeft = nullptr);

    std::size_t size() const;
    void clear();
    // Takes out every job for which `match` holds and hands them back.
    std::vector<QueueTask> removeIf(const std::function<bool(const QueueTask&)>& match);

private:
    mutable std::mutex mu_;
    std::vector<QueueTask> jobs_;
};

} // namespace reelvane::queue
