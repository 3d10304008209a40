#pragma once

#include "api/http_types.h"

#include <memory>

namespace reelvane::service {
class TaskControl;
}

namespace reelvane::api::handler {

// POST /api/tasks/:id/cancel and /api/tasks/:id/retry, confined to the request's access key.
class TaskControlHandler {
public:
    explicit TaskControlHandler(std::shared_ptr<service::TaskControl> control);

    Response Cancel(Request& req);
    // Waits for the gateway like a submission; a refusal is reported in the 200 answer.
    Response Retry(Request& req);

private:
    std::shared_ptr<service::TaskControl> control_;
};

std::shared_ptr<TaskControlHandler>
NewTaskControlHandler(std::shared_ptr<service::TaskControl> control);

} // namespace reelvane::api::handler
