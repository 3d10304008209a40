#pragma once

#include <memory>

namespace reelvane::queue {
class MemoryQueue;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::app {

// Re-queues the work the database says is unfinished: polls after 5 s, downloads after 3 s, at
// most 100 of each. Runs once at start, right after the queue has started.
void recoverPendingTasks(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue);

} // namespace reelvane::app
