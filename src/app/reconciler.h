#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::queue {
class MemoryQueue;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::app {

// Finds in-flight tasks that lost their poll job while the program ran (a job dropped by a full
// queue, say) and queues a poll for them again. A task counts as lost when it has no poll job
// waiting or running and has not been written for more than twice the poll interval.
class Reconciler {
public:
    Reconciler(std::shared_ptr<repository::TaskRepository> taskRepo,
               std::shared_ptr<queue::MemoryQueue> memQueue,
               std::shared_ptr<config::ConfigStore> settings,
               std::chrono::milliseconds period = std::chrono::seconds(60));
    ~Reconciler();
    Reconciler(const Reconciler&) = delete;
    Reconciler& operator=(const Reconciler&) = delete;

    // Runs a pass every period on a thread of its own, the first one period after the start.
    void Start();
    void Stop();

    // One pass; gives the number of polls queued.
    std::size_t RunOnce();

private:
    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<queue::MemoryQueue> memQueue_;
    std::shared_ptr<config::ConfigStore> settings_;
    const std::chrono::milliseconds period_;
    std::mutex mu_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

} // namespace reelvane::app
