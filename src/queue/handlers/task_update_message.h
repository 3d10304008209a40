#pragma once

#include "model/task.h"

#include <string>
#include <string_view>

namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::queue::handlers {

// The one message the background handlers publish on the bus:
// {"type":"task_update","data":{"id",...,"updatedAt"}}, compact JSON, built from the stored task.
// Empty optional texts are left out; id, status, progress, downloadStatus and updatedAt never are.
std::string encodeTaskUpdate(const model::Task& task);

// Publishes the task's update on `bus`, when there is one.
void publishTaskUpdate(eventbus::ChannelBus* bus, const model::Task& task);
// Publishes the update of the task as it is stored now; nothing when there is no bus or no task.
void publishStoredTask(eventbus::ChannelBus* bus, repository::TaskRepository& repo,
                       std::string_view taskId);

} // namespace reelvane::queue::handlers
