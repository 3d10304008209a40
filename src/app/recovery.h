#pragma once

#include "support/time_text.h"

#include <chrono>
#include <memory>
#include <stop_token>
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

// Re-queues all the work the database says is unfinished, walked in pages of 100 with a pause
// between pages: polls from 5 s on, downloads from 3 s on, each kind spread over one poll
// interval (at least 50 ms apart for a small backlog), so that a large backlog neither holds the
// database nor comes due at once. Runs once at start, right after the queue has started; ends
// early once `stop` is requested.
void recoverPendingTasks(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue,
                         std::chrono::seconds pollInterval, std::stop_token stop = {});

// Fails the tasks left "pending" by an earlier run (last written before `startedAt`): nothing
// would ever move them on, and whether their gateway took them is unknown. A few hundred rows per
// statement, with a pause between statements.
void failInterruptedSubmissions(repository::TaskRepository& taskRepo, const Timestamp& startedAt,
                                std::stop_token stop = {});

} // namespace reelvane::app
