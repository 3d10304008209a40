#pragma once

#include "service/task_service.h"

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace reelvane::eventbus {
class ChannelBus;
}
namespace reelvane::provider {
class Registry;
}
namespace reelvane::queue {
class MemoryQueue;
}
namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::service {

// The log rows a retry writes for the parts of the earlier outcome it clears (external id,
// error).
std::vector<model::TaskLog> earlierOutcome(const model::Task& task);

// What became of a cancel or retry request.
struct ControlResult {
    enum class Code { Done, NotFound, Conflict, Failed };
    Code code = Code::Done;
    // The answer's message when done, its error otherwise.
    std::string text;
    // Retry only: the new submission's outcome.
    SubmitResult submission;
};

// The user's hand on a task after its birth: stop following it, or hand it to its gateway again.
// Every operation is limited to the caller's access key; safe on any number of threads.
class TaskControl {
public:
    TaskControl(std::shared_ptr<repository::TaskRepository> taskRepo,
                std::shared_ptr<provider::Registry> registry,
                std::shared_ptr<queue::MemoryQueue> memQueue,
                std::shared_ptr<eventbus::ChannelBus> eventBus,
                std::chrono::milliseconds firstPoll);

    // A queued task becomes "cancelled" without any gateway call. A pending, submitted or
    // processing task becomes "cancelled" and its waiting jobs are
    // dropped; a poll already running changes nothing any more. The gateways offer no remote
    // cancel, so the remote job runs on; for a pending task the gateway call is still running,
    // and the answer says that the gateway may still accept it.
    ControlResult Cancel(std::string_view apiKey, std::string_view taskId);

    // A failed or cancelled task goes to its gateway again with its stored parameters, keeping
    // its id and local images, as a new hand-over: a late answer of an earlier one never lands on
    // it. The earlier external id and error move into the task's log.
    ControlResult Retry(std::stop_token token, std::string_view apiKey, std::string_view taskId);

private:
    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<provider::Registry> registry_;
    std::shared_ptr<queue::MemoryQueue> memQueue_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::chrono::milliseconds firstPoll_;
};

std::shared_ptr<TaskControl> NewTaskControl(std::shared_ptr<repository::TaskRepository> taskRepo,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<queue::MemoryQueue> memQueue,
                                            std::shared_ptr<eventbus::ChannelBus> eventBus,
                                            std::chrono::milliseconds firstPoll);

} // namespace reelvane::service
