#pragma once

#include "provider/gateway_client.h"
#include "queue/handlers/download_handler.h"
#include "queue/memory_queue.h"
#include "service/first_poll.h"
#include "webhook/dispatcher.h"

#include <memory>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::database {
class Database;
}
namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::provider {
class Registry;
}
namespace reelvane::repository {
class TaskRepository;
class ProviderRepository;
class ModelRepository;
class QueuePauseRepository;
} // namespace reelvane::repository
namespace reelvane::service {
class TaskService;
class TaskControl;
class QueueSender;
class QueueControl;
} // namespace reelvane::service
namespace reelvane::httputil {
class HostLimiter;
}
namespace reelvane::notify {
class BatchTracker;
}
namespace reelvane::webhook {
class Feed;
}
namespace reelvane::queue::handlers {
class PollHandler;
class DownloadHandler;
} // namespace reelvane::queue::handlers

namespace reelvane::app {

// Knobs for tests; the program uses the defaults.
struct ComponentOptions {
    provider::ClientOverrides gatewayClient;
    queue::MemoryQueueOptions queue;
    queue::handlers::DownloadOptions download;
    std::chrono::milliseconds firstPoll = service::kFirstPollDelay;
    webhook::DispatcherOptions webhooks;
    // At stop, how long the queue's sends in flight may still finish.
    std::chrono::milliseconds sendGrace{3'000};
};

// Every long-lived component, one of each, shared by reference for the life of the process.
struct Components {
    std::shared_ptr<config::ConfigStore> settings;
    std::shared_ptr<database::Database> db;
    std::shared_ptr<eventbus::ChannelBus> eventBus;
    std::shared_ptr<queue::MemoryQueue> memQueue;
    std::shared_ptr<provider::Registry> registry;
    std::shared_ptr<repository::TaskRepository> taskRepo;
    std::shared_ptr<repository::ProviderRepository> providerRepo;
    std::shared_ptr<repository::ModelRepository> modelRepo;
    std::shared_ptr<service::TaskService> taskService;
    std::shared_ptr<service::TaskControl> taskControl;
    std::shared_ptr<queue::handlers::PollHandler> pollHandler;
    std::shared_ptr<queue::handlers::DownloadHandler> downloadHandler;
    std::shared_ptr<notify::BatchTracker> batchTracker;
    std::shared_ptr<webhook::Dispatcher> webhooks;
    std::shared_ptr<webhook::Feed> webhookFeed;
    // Caps the requests in flight per gateway and keeps a gateway's request to wait.
    std::shared_ptr<httputil::HostLimiter> gatewayLimiter;
    std::shared_ptr<repository::QueuePauseRepository> queuePauses;
    std::shared_ptr<service::QueueSender> queueSender;
    std::shared_ptr<service::QueueControl> queueControl;
};

// Builds the background components in their fixed order and binds the job types to the
// handlers; neither the memory queue nor the queue's sender is started.
Components buildComponents(std::shared_ptr<config::ConfigStore> settings,
                           std::shared_ptr<database::Database> db,
                           const ComponentOptions& options = {});

} // namespace reelvane::app
