#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace reelvane::api::server {

// Threads for route handlers, which may block for minutes (a submission waits on its gateway).
// A new thread starts whenever a job arrives and none is idle, up to `maxThreads`; beyond that,
// jobs wait their turn. Threads idle for longer than `idleLimit` end, down to `minThreads`.
class WorkerPool {
public:
    WorkerPool(std::size_t minThreads, std::size_t maxThreads, std::chrono::milliseconds idleLimit);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(std::function<void()> job);

    // Drops the jobs that have not started, waits for the running ones and ends every thread.
    void join();

    std::size_t threadCount() const;

private:
    void run();
    void reapFinished(std::unique_lock<std::mutex>& lock);

    const std::size_t minThreads_;
    const std::size_t maxThreads_;
    const std::chrono::milliseconds idleLimit_;

    mutable std::mutex mu_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> finished_; // ended threads, joined by the next caller
    std::size_t idle_ = 0;
    std::size_t live_ = 0;
    bool stopping_ = false;
};

} // namespace reelvane::api::server
