/*
 * Runs submitted jobs on threads that are started on demand and end after idling. submit() queues
 * a job and wakes or starts a thread; run() is each thread's loop; join() stops them all. The
 * queue, the thread list and the counters are guarded by mu_, which is released while a job runs.
 */
#include "api/server/worker_pool.h"

#include <algorithm>

namespace reelvane::api::server {

WorkerPool::WorkerPool(std::size_t minThreads, std::size_t maxThreads,
                       std::chrono::milliseconds idleLimit)
    : minThreads_(minThreads), maxThreads_(std::max<std::size_t>(maxThreads, 1)),
      idleLimit_(idleLimit) {}

WorkerPool::~WorkerPool() {
    join();
}

void WorkerPool::submit(std::function<void()> job) {
    std::unique_lock lock(mu_);
    if (stopping_)
        return;
    reapFinished(lock);
    jobs_.push_back(std::move(job));
    // The queue already includes the new job, so this asks whether each queued job has a waiting
    // thread. With one idle thread and an earlier job it has not yet picked up, 1 >= 2 fails and
    // another thread is started.
    if (idle_ >= jobs_.size()) {
        wake_.notify_one();
        return;
    }
    if (live_ < maxThreads_) {
        // Counted under the lock before the thread runs, so concurrent calls cannot exceed
        // maxThreads_.
        ++live_;
        threads_.emplace_back([this] { run(); });
    }
}

void WorkerPool::run() {
    std::unique_lock lock(mu_);
    while (true) {
        if (jobs_.empty() && !stopping_) {
            ++idle_;
            const bool woke =
                wake_.wait_for(lock, idleLimit_, [this] { return !jobs_.empty() || stopping_; });
            --idle_;
            // At minThreads_ a timed-out thread simply waits again.
            if (!woke && live_ > minThreads_) {
                --live_;
                finished_.push_back(std::this_thread::get_id());
                return;
            }
            continue;
        }
        if (stopping_) {
            --live_;
            return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        // A job must not throw: an exception leaving a std::thread ends the process.
        job();
        job = nullptr; // release what the job captured before taking the lock again
        lock.lock();
    }
}

// Joins the threads that ended for idleness.
void WorkerPool::reapFinished(std::unique_lock<std::mutex>& lock) {
    if (finished_.empty())
        return;
    std::vector<std::thread> done;
    for (auto id : finished_) {
        auto it = std::find_if(threads_.begin(), threads_.end(),
                               [id](const std::thread& t) { return t.get_id() == id; });
        if (it != threads_.end()) {
            done.push_back(std::move(*it));
            threads_.erase(it);
        }
    }
    finished_.clear();
    // Submitters and workers can take the lock while the joins wait.
    lock.unlock();
    for (auto& t : done)
        t.join();
    lock.lock();
}

void WorkerPool::join() {
    std::vector<std::thread> all;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
        // Dropped jobs are destroyed after the lock is released, so destructors of what they
        // captured do not run under mu_. Taking the thread list as well leaves a second join()
        // with nothing to do.
        dropped.swap(jobs_);
        all.swap(threads_);
        finished_.clear();
    }
    wake_.notify_all();
    for (auto& t : all)
        if (t.joinable())
            t.join();
}

std::size_t WorkerPool::threadCount() const {
    std::lock_guard lock(mu_);
    return live_;
}

} // namespace reelvane::api::server
