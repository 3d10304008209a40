#pragma once

#include "api/http_types.h"

#include <memory>

namespace reelvane::config {
class ConfigStore;
}
namespace reelvane::provider {
class Registry;
}
namespace reelvane::service {
class TaskService;
}
namespace reelvane::notify {
class BatchTracker;
}

namespace reelvane::api::handler {

// The task and provider routes under /api. Every task operation is confined to the access key
// the key check put on the request. Keeps no state; safe on any number of server threads.
class TaskHandler {
public:
    TaskHandler(std::shared_ptr<service::TaskService> taskService,
                std::shared_ptr<provider::Registry> registry,
                std::shared_ptr<config::ConfigStore> settings,
                std::shared_ptr<notify::BatchTracker> batches = {});

    Response Submit(Request& req);
    Response SubmitBatch(Request& req);
    Response List(Request& req);
    Response Get(Request& req);
    Response Delete(Request& req);
    Response DeleteAll(Request& req);
    Response TriggerPoll(Request& req);
    Response TriggerDownload(Request& req);
    Response ListProviders(Request& req);
    Response GetProvidersConfig(Request& req);
    // GET (filters or ?ids=) and POST ({"ids":[...]}) /api/tasks/export.csv: the CSV report,
    // offered as a download.
    Response Export(Request& req);
    // GET /api/estimates
    Response Estimates(Request& req);

private:
    std::shared_ptr<service::TaskService> taskService_;
    std::shared_ptr<provider::Registry> registry_;
    std::shared_ptr<config::ConfigStore> settings_;
    // Told which tasks each batch request created, when the end of a batch is announced.
    std::shared_ptr<notify::BatchTracker> batches_;
};

std::shared_ptr<TaskHandler> NewTaskHandler(std::shared_ptr<service::TaskService> taskService,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<config::ConfigStore> settings,
                                            std::shared_ptr<notify::BatchTracker> batches = {});

} // namespace reelvane::api::handler
