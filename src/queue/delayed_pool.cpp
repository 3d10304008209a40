/*
 * Holds delayed jobs in one vector behind one mutex and hands the due ones to the ready queue.
 * moveDue keeps the pool's lock while it calls tryPush, so the ready queue must not call back into
 * the pool from there.
 */
#include "queue/delayed_pool.h"

#include "queue/take_matching.h"

#include "queue/ready_queue.h"

#include <algorithm>
#include <iterator>

namespace reelvane::queue {

void DelayedPool::add(QueueTask task) {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(task));
}

std::size_t DelayedPool::moveDue(std::chrono::steady_clock::time_point now, ReadyQueue& ready,
                                 bool* dueLeft) {
    std::lock_guard lock(mu_);
    std::size_t kept = 0;
    bool full = false;
    // Closes the gaps in place: with A due, B not due and C due, B slides into slot 0, kept ends
    // at 1 and 2 are moved.
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        QueueTask& job = jobs_[i];
        if (job.ProcessAt < now && !full) {
            if (ready.tryPush(job))
                continue;
            full = true;
        }
        // Avoids moving a job onto itself, which could empty it.
        if (kept != i)
            jobs_[kept] = std::move(job);
        ++kept;
    }
    const std::size_t moved = jobs_.size() - kept;
    jobs_.resize(kept);
    if (dueLeft)
        *dueLeft = full;
    return moved;
}

std::size_t DelayedPool::size() const {
    std::lock_guard lock(mu_);
    return jobs_.size();
}

void DelayedPool::clear() {
    std::lock_guard lock(mu_);
    jobs_.clear();
}

std::vector<QueueTask> DelayedPool::removeIf(const std::function<bool(const QueueTask&)>& match) {
    std::lock_guard lock(mu_);
    return takeMatching(jobs_, match);
}

} // namespace reelvane::queue
