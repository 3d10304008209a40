/*
 * Hands due jobs from producers to workers through a deque under one mutex, with a condition
 * variable to wake a worker when a job arrives.
 */
#include "queue/ready_queue.h"

#include "queue/take_matching.h"

#include <algorithm>
#include <iterator>

namespace reelvane::queue {

bool ReadyQueue::tryPush(QueueTask& task) {
    {
        std::lock_guard lock(mu_);
        if (jobs_.size() >= capacity_)
            return false;
        jobs_.push_back(std::move(task));
    }
    // Notified after the lock is released, so the woken worker need not wait for it; one job needs
    // only one worker.
    available_.notify_one();
    return true;
}

std::optional<QueueTask> ReadyQueue::pop(std::stop_token stop) {
    std::unique_lock lock(mu_);
    available_.wait(lock, stop, [this] { return !jobs_.empty(); });
    // A stopped queue hands out nothing more, even when jobs are waiting: they are dropped.
    if (stop.stop_requested() || jobs_.empty())
        return std::nullopt;
    QueueTask next = std::move(jobs_.front());
    jobs_.pop_front();
    return next;
}

std::size_t ReadyQueue::size() const {
    std::lock_guard lock(mu_);
    return jobs_.size();
}

void ReadyQueue::clear() {
    std::lock_guard lock(mu_);
    jobs_.clear();
}

std::vector<QueueTask> ReadyQueue::removeIf(const std::function<bool(const QueueTask&)>& match) {
    // The predicate runs under the lock, so it must not call back into this queue.
    std::lock_guard lock(mu_);
    return takeMatching(jobs_, match);
}

} // namespace reelvane::queue
