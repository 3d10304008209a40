#pragma once

#include "queue/handlers/handler_parts.h"
#include "support/error.h"

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace reelvane::queue::handlers {

// Handles "task:poll": asks the task's provider once how the remote job is doing, stores the
// answer, tells the pages, and queues what comes next (another poll, the download, or nothing).
class PollHandler {
public:
    PollHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                std::shared_ptr<provider::Registry> registry,
                std::shared_ptr<eventbus::ChannelBus> eventBus,
                std::shared_ptr<MemoryQueue> memQueue, std::shared_ptr<config::ConfigStore> cfg);

    // Fails only when the payload cannot be decoded; every other outcome is logged here.
    Status ProcessTask(std::stop_token token, std::string_view payload);

private:
    void requeueTask(const std::string& taskId);

    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<provider::Registry> registry_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::shared_ptr<MemoryQueue> memQueue_;
    std::shared_ptr<config::ConfigStore> cfg_;
};

std::shared_ptr<PollHandler> NewPollHandler(std::shared_ptr<repository::TaskRepository> taskRepo,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<eventbus::ChannelBus> eventBus,
                                            std::shared_ptr<MemoryQueue> memQueue,
                                            std::shared_ptr<config::ConfigStore> cfg);

} // namespace reelvane::queue::handlers
