#pragma once

#include "model/task.h"
#include "repository/task_repository.h"
#include "support/error.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::eventbus {
class ChannelBus;
}

namespace reelvane::service {

// The user's own marks on a task: a star and free tags, in any state of the task.
struct TaskMarks {
    std::optional<bool> Starred;
    // Already normalised (model::normalizeTags).
    std::optional<std::vector<std::string>> Tags;
};

// Sets the marks given on the key's task and announces the change like any task update. Gives the
// task as it now is; not found for an unknown task or another key's.
Result<model::Task> ApplyTaskMarks(repository::TaskRepository& repo, eventbus::ChannelBus* bus,
                                   std::string_view apiKey, std::string_view taskId,
                                   const TaskMarks& marks);

} // namespace reelvane::service
