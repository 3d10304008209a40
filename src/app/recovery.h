#pragma once

#include "support/time_text.h"

#include <memory>
#include <string_view>

namespace reelvane::queue {
class MemoryQueue;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::app {

// The error of a task whose submission the end of an earlier run cut off.
inline constexpr std::string_view kInterruptedSubmission =
    "提交时程序已退出，无法确认网关是否已接受任务";

// Re-queues all the work the database says is unfinished, walked in pages of 100: polls after
// 5 s, downloads after 3 s. Runs once at start, right after the queue has started.
void recoverPendingTasks(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue);

// Fails the tasks left "pending" by an earlier run (last written before `startedAt`): nothing
// would ever move them on, and whether their gateway took them is unknown.
void failInterruptedSubmissions(repository::TaskRepository& taskRepo, const Timestamp& startedAt);

} // namespace reelvane::app
