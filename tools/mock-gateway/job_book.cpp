/*
 * Keeps jobs by id and works out how far each one has come from its query count and its age.
 */
#include "mock-gateway/job_book.h"

#include <algorithm>

namespace reelvane::mockgateway {

Job& JobBook::add(Job job) {
    // The key is a copy of its own, since moving job.id itself into the map would leave the stored
    // job without an id.
    auto id = job.id;
    return jobs_.insert_or_assign(std::move(id), std::move(job)).first->second;
}

Job* JobBook::find(const std::string& id) {
    const auto it = jobs_.find(id);
    return it == jobs_.end() ? nullptr : &it->second;
}

void advance(Job& job, Clock::time_point now, const Finish& finish) {
    ++job.polls;
    if (job.finished)
        return;
    // The share of the way done is that of the slower of the two thresholds.
    double done = 1.0;
    if (finish.afterPolls > 0)
        done = std::min(done, double(job.polls) / finish.afterPolls);
    if (finish.afterTime.count() > 0) {
        const auto elapsed = std::chrono::duration<double>(now - job.submittedAt);
        done = std::min(done, elapsed / finish.afterTime);
    }
    if (done >= 1.0) {
        job.finished = true;
        job.progress = 100;
        return;
    }
    // With three polls needed and no time threshold, the first gives 33 and the second 66.
    // Progress never falls back, and 100 is kept for finished jobs.
    job.progress = std::clamp(int(done * 100), job.progress, 99);
}

} // namespace reelvane::mockgateway
