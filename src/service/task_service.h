#pragma once

#include "model/task.h"
#include "service/estimates.h"
#include "service/task_report.h"
#include "support/error.h"

#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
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
namespace reelvane::queue {
class MemoryQueue;
}
namespace reelvane::repository {
class TaskRepository;
class ProviderRepository;
class ModelRepository;
} // namespace reelvane::repository

namespace reelvane::service {

// One task to create, as the client sends it.
struct CreateTaskRequest {
    std::string Provider;
    std::string Model;
    std::string Prompt;
    int Duration = 0;
    std::string AspectRatio;
    std::vector<std::string> ImageURLs;
    std::vector<std::string> LocalImageURLs;
    bool Watermark = false;
    bool Thumbnail = false;
    bool Private = false;
    std::string Style;
    bool Storyboard = false;
    std::string ActorVideoURL;
    std::string ActorVideoTimestamp;
    std::string ImageSize;
};

// The answer for one create request; every failure is reported here, never as a call error.
struct SubmitResult {
    bool Success = false;
    std::string TaskID;
    std::string ExternalTaskID;
    std::string Error;
    std::vector<std::string> Errors;
};

struct BatchSubmitResult {
    int Total = 0;
    int SuccessCount = 0;
    int FailedCount = 0;
    std::vector<SubmitResult> Results;
};

// The answer of POST /api/queue: one result per request, in request order; a queued task has its
// id and no external id yet.
struct QueueBatchResult {
    int Total = 0;
    int QueuedCount = 0;
    int FailedCount = 0;
    std::vector<SubmitResult> Results;
};

struct ListQuery {
    std::string Provider;
    std::string Status;
    // Text the prompt must hold; empty for none.
    std::string Search;
    // Only starred tasks.
    bool Starred = false;
    // Only tasks carrying this tag (compared without ASCII case); empty for any.
    std::string Tag;
    int Limit = 50;
    int Offset = 0;
};

struct ListResult {
    std::vector<model::Task> Items;
    int64_t Total = 0;
    int Limit = 0;
    int Offset = 0;
};

boost::json::object toJson(const SubmitResult& r);
boost::json::object toJson(const BatchSubmitResult& r);
boost::json::object toJson(const QueueBatchResult& r);
boost::json::object toJson(const ListResult& r);

// Where every generation task is born: checks a request against its provider, stores it, hands it
// to the gateway and schedules the first poll. Every operation is limited to the caller's access
// key. Keeps no state of its own; safe to call from many threads.
class TaskService {
public:
    TaskService(std::shared_ptr<repository::TaskRepository> taskRepo,
                std::shared_ptr<repository::ProviderRepository> providerRepo,
                std::shared_ptr<repository::ModelRepository> modelRepo,
                std::shared_ptr<provider::Registry> registry,
                std::shared_ptr<queue::MemoryQueue> memQueue, std::chrono::milliseconds firstPoll,
                std::shared_ptr<config::ConfigStore> settings = nullptr,
                std::shared_ptr<eventbus::ChannelBus> eventBus = nullptr);

    // Writes the defaults (duration 10, ratio "16:9") into `req` once it has passed validation.
    SubmitResult Submit(std::stop_token token, std::string_view apiKey, CreateTaskRequest& req);
    // Each request in order, on this thread; one failure never stops the others. Once `token`
    // is stopped (the caller has gone) no further request is created; `Total` still counts all.
    BatchSubmitResult SubmitBatch(std::stop_token token, std::string_view apiKey,
                                  const std::vector<CreateTaskRequest>& reqs);
    // Checks each request as Submit does and stores every accepted one as "queued", all in one
    // transaction at the back of the queue, in request order. Nothing is sent here.
    QueueBatchResult Queue(std::string_view apiKey, const std::vector<CreateTaskRequest>& reqs);
    Result<ListResult> List(std::stop_token token, std::string_view apiKey, const ListQuery& query);
    // Queues a poll (download) of the task now; the task must have an external id (video URL).
    Status TriggerPoll(std::stop_token token, std::string_view apiKey, std::string_view taskId);
    Status TriggerDownload(std::stop_token token, std::string_view apiKey, std::string_view taskId);
    Result<model::Task> GetByID(std::stop_token token, std::string_view apiKey,
                                std::string_view taskId);
    Status Delete(std::stop_token token, std::string_view apiKey, std::string_view taskId);
    Result<int64_t> DeleteAll(std::stop_token token, std::string_view apiKey);
    // The key's tasks as a CSV report, read as it is sent (TaskReportStream).
    std::shared_ptr<TaskReportStream> Report(std::string_view apiKey, const ReportQuery& query);
    // The completion time estimates of the key's tasks (ComputeEstimates).
    Result<std::vector<Estimate>> Estimates(std::stop_token token, std::string_view apiKey);

private:
    std::shared_ptr<repository::TaskRepository> taskRepo_;
    std::shared_ptr<repository::ProviderRepository> providerRepo_;
    std::shared_ptr<repository::ModelRepository> modelRepo_;
    std::shared_ptr<provider::Registry> registry_;
    std::shared_ptr<queue::MemoryQueue> memQueue_;
    std::chrono::milliseconds firstPoll_;
    // For the prices a new task's expected cost is taken from; none leaves it unknown.
    std::shared_ptr<config::ConfigStore> settings_;
    // Where a submission's outcome is told: an image can be finished, and a task failed, before
    // any poll would report it.
    std::shared_ptr<eventbus::ChannelBus> eventBus_;
};

std::shared_ptr<TaskService>
NewTaskService(std::shared_ptr<repository::TaskRepository> taskRepo,
               std::shared_ptr<repository::ProviderRepository> providerRepo,
               std::shared_ptr<repository::ModelRepository> modelRepo,
               std::shared_ptr<provider::Registry> registry,
               std::shared_ptr<queue::MemoryQueue> memQueue, std::chrono::milliseconds firstPoll,
               std::shared_ptr<config::ConfigStore> settings = nullptr,
               std::shared_ptr<eventbus::ChannelBus> eventBus = nullptr);

} // namespace reelvane::service
