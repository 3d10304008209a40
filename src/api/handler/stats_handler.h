#pragma once

#include "api/http_types.h"

#include <memory>

namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::api::handler {

// Task counts of the caller's access key, optionally of one provider (query `provider`).
class StatsHandler {
public:
    explicit StatsHandler(std::shared_ptr<repository::TaskRepository> taskRepo);

    Response Get(Request& req);

private:
    std::shared_ptr<repository::TaskRepository> taskRepo_;
};

std::shared_ptr<StatsHandler> NewStatsHandler(std::shared_ptr<repository::TaskRepository> taskRepo);

} // namespace reelvane::api::handler
