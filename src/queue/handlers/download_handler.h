#pragma once

#include "httputil/client.h"
#include "support/error.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::model {
struct Task;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::queue::handlers {

// Handles "task:download": copies a finished task's video (and thumbnail, when there is one) into
// the configured folders and records where they went.
//
// Transfers watch the queue's token, so stopping the program never waits for a slow media host. A
// video transfer cut off that way leaves no partial file and puts the download back to "pending",
// so the next start picks it up again.
class DownloadHandler {
public:
    DownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                    std::shared_ptr<eventbus::ChannelBus> eventBus,
                    std::shared_ptr<config::ConfigStore> cfg,
                    std::chrono::milliseconds transferLimit = std::chrono::seconds(300));

    // Fails only when the payload cannot be decoded; every other outcome is logged here.
    Status ProcessTask(std::stop_token token, std::string_view payload);

private:
    // One GET into one file: status 200 only, no retry.
    Status downloadFile(std::stop_token token, const std::string& url,
                        const std::filesystem::path& path);
    void publishTaskUpdate(const model::Task& task);

    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::shared_ptr<config::ConfigStore> cfg_;
    httputil::Client client_;
};

std::shared_ptr<DownloadHandler>
NewDownloadHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                   std::shared_ptr<eventbus::ChannelBus> eventBus,
                   std::shared_ptr<config::ConfigStore> cfg);

} // namespace reelvane::queue::handlers
