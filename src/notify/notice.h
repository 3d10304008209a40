#pragma once

#include <string>

namespace reelvane::notify {

// Something the user may want to hear about while looking elsewhere.
struct NoticeEvent {
    enum class Kind { TaskCompleted, TaskFailed, BatchEnded, BudgetReached };
    Kind kind = Kind::TaskCompleted;
    // The task's id (task kinds only).
    std::string taskId;
    // The gateway's reason (failures only; may be empty).
    std::string error;
    // Batch counts (BatchEnded only).
    int completed = 0;
    int failed = 0;
    int cancelled = 0;
};

// One desktop or browser notification.
struct Notice {
    // Distinct per shown notice, so a later one never replaces an earlier one.
    std::string id;
    std::string title;
    // One line per kind of event.
    std::string body;
    // The task a click opens; empty: the task list.
    std::string taskId;
};

} // namespace reelvane::notify
