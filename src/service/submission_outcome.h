#pragma once

#include "provider/provider.h"
#include "support/error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// The task's log text for a job the gateway accepted for a hand-over that was cancelled or
// superseded meanwhile.
std::string lateAcceptanceText(std::string_view externalId);

// Stores what the gateway answered for the task's hand-over `attempt` and, for an accepted job,
// queues its first poll `firstPoll` from now. The answer applies only while the task is still
// pending in that attempt: an accepted job of an attempt cancelled or superseded meanwhile is
// recorded in the task's log and at Warn, and never written onto the task, since the task now
// follows another job or none. The write of an accepted job is retried; if it still fails, the
// external id is logged with the task id so that the paid job is not lost. Gives the failure
// message (the late acceptance's text for an attempt no longer current), empty when the gateway
// accepted the task.
std::string recordSubmission(repository::TaskRepository& taskRepo, queue::MemoryQueue& memQueue,
                             const std::string& taskId, std::int64_t attempt,
                             const Result<provider::SubmitResult>& outcome,
                             std::chrono::milliseconds firstPoll, const WriteRetry& retry = {});

} // namespace reelvane::service
