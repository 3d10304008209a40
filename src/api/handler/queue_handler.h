#pragma once

#include "api/http_types.h"
#include "support/error.h"

#include <memory>

namespace reelvane::service {
class TaskService;
class QueueControl;
class QueueSender;
} // namespace reelvane::service
namespace reelvane::notify {
class BatchTracker;
}

namespace reelvane::api::handler {

// The routes of the program's own queue: queuing tasks, its state, pause and resume, and the
// moves, edits and retries of queued or failed tasks. Keeps no state; safe on any number of
// server threads.
class QueueHandler {
public:
    QueueHandler(std::shared_ptr<service::TaskService> taskService,
                 std::shared_ptr<service::QueueControl> control,
                 std::shared_ptr<service::QueueSender> sender,
                 std::shared_ptr<notify::BatchTracker> batches = {});

    // POST /api/queue: a list of 1 to 10,000 task requests, stored as queued; answered at once.
    Response Queue(Request& req);
    // GET /api/queue
    Response State(Request& req);
    // POST /api/queue/pause and /api/queue/resume, optionally {"provider":"<name>"}.
    Response Pause(Request& req);
    Response Resume(Request& req);
    // POST /api/tasks/:id/move {"to":"front"|"back"}
    Response Move(Request& req);
    // PATCH /api/tasks/:id with any of the request fields, for a queued task.
    Response Edit(Request& req);
    // POST /api/tasks/retry-failed, optionally {"provider":"<name>"}.
    Response RetryFailed(Request& req);

private:
    // The body's optional provider, which must be registered.
    Result<std::string> namedProvider(const Request& req) const;

    std::shared_ptr<service::TaskService> taskService_;
    std::shared_ptr<service::QueueControl> control_;
    std::shared_ptr<service::QueueSender> sender_;
    std::shared_ptr<notify::BatchTracker> batches_;
};

std::shared_ptr<QueueHandler> NewQueueHandler(std::shared_ptr<service::TaskService> taskService,
                                              std::shared_ptr<service::QueueControl> control,
                                              std::shared_ptr<service::QueueSender> sender,
                                              std::shared_ptr<notify::BatchTracker> batches = {});

} // namespace reelvane::api::handler
