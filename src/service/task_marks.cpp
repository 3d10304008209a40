/*
 * Stores a user's star and tags through an update limited to the caller's key, then reads the task
 * back, so that subscribers and the caller both get the stored row.
 */
#include "service/task_marks.h"

#include "database/column_codec.h"
#include "queue/handlers/task_update_message.h"

namespace reelvane::service {

Result<model::Task> ApplyTaskMarks(repository::TaskRepository& repo, eventbus::ChannelBus* bus,
                                   std::string_view apiKey, std::string_view taskId,
                                   const TaskMarks& marks) {
    repository::TaskColumns columns;
    // An unset mark leaves its column alone, while a set one is written even when it is false or
    // an empty list, which is how marks are cleared.
    if (marks.Starred)
        columns.emplace("starred", *marks.Starred);
    if (marks.Tags)
        columns.emplace("tags", database::encodeStringArray(*marks.Tags));
    repository::TaskGuard guard;
    guard.apiKey = std::string(apiKey);
    auto changed = TRY(repo.UpdateGuarded(taskId, guard, columns));
    if (!changed)
        return fail(Error::notFound());
    auto task = repo.GetByIDAndAPIKey(taskId, apiKey);
    if (task)
        queue::handlers::publishTaskUpdate(bus, *task);
    return task;
}

} // namespace reelvane::service
