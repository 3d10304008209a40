#pragma once

#include "queue/queue_task.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace reelvane::queue {

// Moves the jobs that `match` picks out of `jobs`, keeping the order of both parts. The caller
// holds the lock of `jobs`.
template <class Jobs>
std::vector<QueueTask> takeMatching(Jobs& jobs,
                                    const std::function<bool(const QueueTask&)>& match) {
    const auto split = std::stable_partition(jobs.begin(), jobs.end(),
                                             [&](const QueueTask& job) { return !match(job); });
    std::vector<QueueTask> removed(std::make_move_iterator(split),
                                   std::make_move_iterator(jobs.end()));
    jobs.erase(split, jobs.end());
    return removed;
}

} // namespace reelvane::queue
