#pragma once

#include "service/task_control.h"
#include "service/task_service.h"
#include "support/error.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::config {
class ConfigStore;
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
} // namespace reelvane::repository

namespace reelvane::service {

class QueueSender;

// The queue as one key sees it. The pause state and the order belong to the program; the counts
// and the time left are the key's.
struct QueueStatus {
    bool Paused = false;
    // Why the whole queue holds: "user" or "budget"; empty while it runs.
    std::string PauseReason;
    std::vector<std::string> PausedProviders;
    int64_t Queued = 0;
    int64_t Sending = 0;
    // Seconds until the key's queued tasks are done, when estimates allow a guess.
    std::optional<int64_t> EtaSeconds;
};

boost::json::object toJson(const QueueStatus& s);

// What became of an edit of a queued task.
struct EditResult {
    enum class Code { Done, NotFound, Conflict, Invalid, Failed };
    Code code = Code::Done;
    // The error when not done.
    std::string text;
    // Invalid only: the provider's messages.
    std::vector<std::string> errors;
    // Done only: the task as stored now.
    model::Task task;
};

// The user's hand on the queue: order, edits of what has not been sent, failed tasks sent again,
// pause and resume, and the queue's state. Every operation on tasks is limited to the caller's
// key; safe on any number of threads.
class QueueControl {
public:
    QueueControl(std::shared_ptr<repository::TaskRepository> taskRepo,
                 std::shared_ptr<repository::ProviderRepository> providerRepo,
                 std::shared_ptr<repository::ModelRepository> modelRepo,
                 std::shared_ptr<provider::Registry> registry, std::shared_ptr<QueueSender> sender,
                 std::shared_ptr<eventbus::ChannelBus> eventBus,
                 std::shared_ptr<config::ConfigStore> settings);

    // Puts a queued task first or last.
    ControlResult Move(std::string_view apiKey, std::string_view taskId, bool front);

    // `patch` lays the changed fields over the task's request and checks the request's rules,
    // failing with the binding's text; the provider's checks follow. The edit is one write that
    // applies only while the task is still queued, so a send that takes the task first wins and
    // the edit is refused; a send never sees half of an edit.
    EditResult Edit(std::string_view apiKey, std::string_view taskId,
                    const std::function<reelvane::Status(CreateTaskRequest&)>& patch);

    // Every failed task of the key (of that provider when named) back into the queue, as the
    // retry of one task would send it; gives how many.
    Result<int64_t> RetryFailed(std::string_view apiKey, std::string_view provider);

    // Wakes the sender after tasks were queued.
    void Queued();

    // Whether a provider of that name exists, so it can be paused.
    bool KnowsProvider(std::string_view provider) const;

    Result<QueueStatus> State(std::string_view apiKey);

private:
    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<repository::ProviderRepository> providerRepo_;
    std::shared_ptr<repository::ModelRepository> modelRepo_;
    std::shared_ptr<provider::Registry> registry_;
    std::shared_ptr<QueueSender> sender_;
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
    std::shared_ptr<config::ConfigStore> settings_;
};

// The time the queued tasks need: per gateway origin, the sum over its queued tasks of their
// model's median completion time, shared by the `concurrency` jobs it takes at once; the longest
// origin is the queue's. A model without an estimate counts with the mean of the known ones.
// None while no queued model has an estimate.
struct QueuedWork {
    std::string Origin;
    std::optional<double> MedianSeconds;
    int64_t Count = 0;
};
std::optional<int64_t> estimateQueueSeconds(const std::vector<QueuedWork>& work, int concurrency);

} // namespace reelvane::service
