#pragma once

#include "api/http_types.h"
#include "library/folders.h"

#include <filesystem>
#include <memory>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::api::handler {

// The routes of the user's library: marks on tasks, the tags in use, the space the files take and
// their clean-up. Confined to the request's access key; keeps no state.
class LibraryHandler {
public:
    // `partialDir` holds the unfinished downloads, counted with the program's folders.
    // `requestEdit` answers a PATCH that changes the task's request (the queue's edit).
    LibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                   std::shared_ptr<eventbus::ChannelBus> eventBus,
                   std::shared_ptr<config::ConfigStore> settings,
                   std::filesystem::path partialDir = {}, Handler requestEdit = {});

    // PATCH /api/tasks/:id with {"starred"?, "tags"?} in any state, and with request fields for a
    // queued task (handed to the request edit first; the marks land only when it succeeded): 200
    // with the task.
    Response PatchTask(Request& req);
    // GET /api/tags: {"tags":[{"tag","count"}]}.
    Response ListTags(Request& req);
    // GET /api/storage: the program's folders, what they take, the free space of their disk.
    Response Storage(Request& req);
    // POST /api/cleanup with {"olderThanDays"?, "keepBytes"?, "dryRun"?}.
    Response Cleanup(Request& req);

private:
    std::vector<library::Folder> folders() const;

    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::shared_ptr<config::ConfigStore> settings_;
    std::filesystem::path partialDir_;
    Handler requestEdit_;
};

std::shared_ptr<LibraryHandler>
NewLibraryHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                  std::shared_ptr<eventbus::ChannelBus> eventBus,
                  std::shared_ptr<config::ConfigStore> settings,
                  std::filesystem::path partialDir = {}, Handler requestEdit = {});

} // namespace reelvane::api::handler
