#pragma once

#include "provider/provider.h"
#include "support/error.h"

#include <chrono>
#include <functional>
#include <string>

namespace reelvane::queue {
class MemoryQueue;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::service {

// Pauses between the attempts of a write that must not be lost; tests shorten them.
struct WriteRetry {
    int attempts = 4;
    std::chrono::milliseconds firstPause{100};
};

// Runs `write` until it succeeds or the attempts are used up, doubling the pause each time.
Status retryWrite(const std::function<Status()>& write, const WriteRetry& retry = {});

// Stores what the gateway answered for the task just handed to it (still "pending") and, for an
// accepted job, queues its first poll `firstPoll` from now. A task cancelled while the gateway
// call ran stays cancelled but keeps the accepted job's external id. The write of an accepted job
// is retried; if it still fails, the external id is logged with the task id so that the paid job
// is not lost. Gives the failure message, empty when the gateway accepted the task.
std::string recordSubmission(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue,
                             const std::string& taskId,
                             const Result<provider::SubmitResult>& outcome,
                             std::chrono::milliseconds firstPoll, const WriteRetry& retry = {});

} // namespace reelvane::service
