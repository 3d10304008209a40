#pragma once

#include "api/http_types.h"

#include <memory>

namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::api::handler {

// The routes of the user's library: marks on tasks and the tags in use. Confined to the request's
// access key; keeps no state.
class LibraryHandler {
public:
    LibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                   std::shared_ptr<eventbus::ChannelBus> eventBus);

    // PATCH /api/tasks/:id with {"starred"?, "tags"?}: 200 with the task.
    Response PatchTask(Request& req);
    // GET /api/tags: {"tags":[{"tag","count"}]}.
    Response ListTags(Request& req);

private:
    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
};

std::shared_ptr<LibraryHandler>
NewLibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                  std::shared_ptr<eventbus::ChannelBus> eventBus);

} // namespace reelvane::api::handler
