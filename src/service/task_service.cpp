/*
 * Creates tasks and answers requests about stored ones. Submit and Queue share prepareTask, then
 * part: Submit stores the row, calls the provider and records the outcome, while Queue only stores
 * rows for later sending. SubmitBatch runs Submit once per request. Refusals and storage failures
 * of new tasks are put into their results, whereas the reading, polling and deleting operations
 * return errors through Result or Status. The trigger operations look the task up under the
 * caller's key before they put work on the memory queue.
 */
#include "service/task_service.h"

#include "config/config_store.h"
#include "model/json_form.h"
#include "model/status.h"
#include "provider/registry.h"
#include "queue/handlers/task_update_message.h"
#include "queue/memory_queue.h"
#include "queue/payload.h"
#include "repository/model_repository.h"
#include "repository/provider_repository.h"
#include "repository/task_repository.h"
#include "service/submission_outcome.h"
#include "service/task_preparation.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::service {

namespace {

// An absent text and an empty one count the same, so callers may dereference the optional after a
// true answer.
bool hasText(const std::optional<std::string>& s) {
    return s && !s->empty();
}

boost::json::array toJsonArray(const std::vector<std::string>& list) {
    boost::json::array out;
    for (const auto& s : list)
        out.emplace_back(s);
    return out;
}

} // namespace

// Empty fields are left out, so a client must test for the key: a refused request gives "success"
// false and its errors, with no "taskId" at all.
boost::json::object toJson(const SubmitResult& r) {
    boost::json::object o;
    o.emplace("success", r.Success);
    if (!r.TaskID.empty())
        o.emplace("taskId", r.TaskID);
    if (!r.ExternalTaskID.empty())
        o.emplace("externalTaskId", r.ExternalTaskID);
    if (!r.Error.empty())
        o.emplace("error", r.Error);
    if (!r.Errors.empty())
        o.emplace("errors", toJsonArray(r.Errors));
    return o;
}

// Each entry goes through the single-result overload, so it omits empty fields the same way. After
// a stopped batch "results" can be shorter than "total".
boost::json::object toJson(const BatchSubmitResult& r) {
    boost::json::array results;
    for (const auto& one : r.Results)
        results.emplace_back(toJson(one));
    boost::json::object o;
    o.emplace("total", r.Total);
    o.emplace("successCount", r.SuccessCount);
    o.emplace("failedCount", r.FailedCount);
    o.emplace("results", std::move(results));
    return o;
}

boost::json::object toJson(const QueueBatchResult& r) {
    boost::json::array results;
    for (const auto& one : r.Results)
        results.emplace_back(toJson(one));
    boost::json::object o;
    o.emplace("total", r.Total);
    o.emplace("queuedCount", r.QueuedCount);
    o.emplace("failedCount", r.FailedCount);
    o.emplace("results", std::move(results));
    return o;
}

boost::json::object toJson(const ListResult& r) {
    boost::json::array items;
    for (const auto& t : r.Items)
        items.emplace_back(model::toJson(t));
    boost::json::object o;
    o.emplace("items", std::move(items));
    o.emplace("total", r.Total);
    o.emplace("limit", r.Limit);
    o.emplace("offset", r.Offset);
    return o;
}

// `settings` and `eventBus` may be null. The other pointers are dereferenced without a check, so
// they must be set.
TaskService::TaskService(std::shared_ptr<repository::TaskRepository> taskRepo,
                         std::shared_ptr<repository::ProviderRepository> providerRepo,
                         std::shared_ptr<repository::ModelRepository> modelRepo,
                         std::shared_ptr<provider::Registry> registry,
                         std::shared_ptr<queue::MemoryQueue> memQueue,
                         std::chrono::milliseconds firstPoll,
                         std::shared_ptr<config::ConfigStore> settings,
                         std::shared_ptr<eventbus::ChannelBus> eventBus)
    : taskRepo_(std::move(taskRepo)), providerRepo_(std::move(providerRepo)),
      modelRepo_(std::move(modelRepo)), registry_(std::move(registry)),
      memQueue_(std::move(memQueue)), firstPoll_(firstPoll), settings_(std::move(settings)),
      eventBus_(std::move(eventBus)) {}

SubmitResult TaskService::Submit(std::stop_token token, std::string_view apiKey,
                                 CreateTaskRequest& req) {
    // The snapshot is held in a local because prepareTask gets only a raw pointer into it. One
    // snapshot also keeps the prices the same for the whole call, even if the settings change
    // meanwhile.
    const auto prices = settings_ ? settings_->snapshot() : nullptr;
    auto prepared = prepareTask(*registry_, *providerRepo_, *modelRepo_, apiKey, req, prices.get());
    if (!prepared)
        return std::move(prepared.error());
    SubmitResult result;
    model::Task& task = prepared->task;
    task.Status = model::TaskStatus::Pending;
    task.SentAt = nowUtc();
    // The row is stored before the provider is called, so that the outcome has a task to be
    // recorded against. If storing fails, nothing is sent and the answer carries no task id.
    if (auto st = taskRepo_->Create(task); !st) {
        result.Error = fmt::format("创建任务失败: {}", st.error().text);
        return result;
    }
    result.TaskID = task.ID;

    // Validation leaves the image size out, so it is put back for the real call. `req` already
    // holds the defaults here, since prepareTask wrote them.
    provider::SubmitParams params = validationParams(req);
    params.ImageSize = req.ImageSize;
    const auto outcome = prepared->provider->Submit(token, params);

    // Stores what the provider answered and gives back the failure text, empty when all went well.
    // The attempt number of the stored task goes along with its id.
    std::string failure =
        recordSubmission(*taskRepo_, *memQueue_, task.ID, task.SubmitAttempt, outcome, firstPoll_);
    // A task sent on to the gateway is told of by its polls; one that ended here, by nothing else.
    if (!failure.empty() || (outcome && outcome->IsCompleted))
        queue::handlers::publishStoredTask(eventBus_.get(), *taskRepo_, task.ID);
    // Taken from the provider's own answer, not from `failure`: the two are judged separately.
    // `outcome` must be tested first, as it may hold no answer.
    if (outcome && outcome->Success)
        result.ExternalTaskID = outcome->ExternalTaskID;
    // Success has to be read before the text is moved out on the next line.
    result.Success = failure.empty();
    result.Error = std::move(failure);
    return result;
}

QueueBatchResult TaskService::Queue(std::string_view apiKey,
                                    const std::vector<CreateTaskRequest>& reqs) {
    QueueBatchResult batch;
    batch.Total = int(reqs.size());
    // Sized up front so that results can be written by request index, in whatever order refusals
    // and stored tasks fill them.
    batch.Results.resize(reqs.size());
    std::vector<model::Task> tasks;
    // Maps each accepted task back to its request. With three requests and the second refused,
    // `tasks` holds two entries and `rowOf` is {0, 2}, so the id of tasks[1] lands in Results[2].
    // Both vectors must grow together.
    std::vector<std::size_t> rowOf;
    tasks.reserve(reqs.size());
    const auto prices = settings_ ? settings_->snapshot() : nullptr;
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        // prepareTask writes defaults into its request, and the caller's list is const.
        CreateTaskRequest copy = reqs[i];
        auto prepared =
            prepareTask(*registry_, *providerRepo_, *modelRepo_, apiKey, copy, prices.get());
        if (!prepared) {
            batch.Results[i] = std::move(prepared.error());
            continue;
        }
        prepared->task.Status = model::TaskStatus::Queued;
        tasks.push_back(std::move(prepared->task));
        rowOf.push_back(i);
    }
    // One call stores all accepted tasks, so they fail together: each gets the same error text,
    // while refused requests keep their own.
    if (auto st = taskRepo_->CreateQueued(tasks); !st) {
        const std::string text = fmt::format("创建任务失败: {}", st.error().text);
        for (const std::size_t i : rowOf)
            batch.Results[i].Error = text;
        // Emptying the list makes the loop below mark nothing as queued after a failed store.
        tasks.clear();
    }
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        auto& r = batch.Results[rowOf[k]];
        r.Success = true;
        r.TaskID = tasks[k].ID;
    }
    // Counted last, from the final flags, so that queued and failed add up to the total whichever
    // step refused a request.
    for (const auto& r : batch.Results)
        ++(r.Success ? batch.QueuedCount : batch.FailedCount);
    return batch;
}

BatchSubmitResult TaskService::SubmitBatch(std::stop_token token, std::string_view apiKey,
                                           const std::vector<CreateTaskRequest>& reqs) {
    BatchSubmitResult batch;
    batch.Total = int(reqs.size());
    batch.Results.reserve(reqs.size());
    for (const auto& req : reqs) {
        // Nobody is left to learn about the rest: create none of them.
        if (token.stop_requested())
            break;
        CreateTaskRequest copy = req;
        // Submit reports failure inside its result, so the loop simply goes on. If the token stops
        // after two of five requests, Total is 5, Results holds two entries and the two counts add
        // up to 2.
        batch.Results.push_back(Submit(token, apiKey, copy));
        ++(batch.Results.back().Success ? batch.SuccessCount : batch.FailedCount);
    }
    return batch;
}

Result<ListResult> TaskService::List(std::stop_token, std::string_view apiKey,
                                     const ListQuery& query) {
    auto page = TRY(taskRepo_->List(apiKey, query.Provider, query.Status, query.Limit, query.Offset,
                                    query.Search, {query.Starred, query.Tag}));
    // Positions are a help, not part of the list: a failed count leaves them out.
    (void)taskRepo_->FillQueuePositions(page.Tasks);
    // Limit and offset echo the query, while the total comes from the repository page.
    return ListResult{std::move(page.Tasks), page.Total, query.Limit, query.Offset};
}

std::shared_ptr<TaskReportStream> TaskService::Report(std::string_view apiKey,
                                                      const ReportQuery& query) {
    // Reads nothing yet: database errors appear from the stream's Next. The stream shares the
    // repository and owns copies of the key and query, so it may outlive this call and the
    // service.
    return std::make_shared<TaskReportStream>(taskRepo_, std::string(apiKey), query);
}

Result<std::vector<Estimate>> TaskService::Estimates(std::stop_token, std::string_view apiKey) {
    return ComputeEstimates(*taskRepo_, apiKey);
}

Status TaskService::TriggerPoll(std::stop_token, std::string_view apiKey, std::string_view taskId) {
    // Looking up by id and key together ends the call with the lookup's error before anything is
    // queued.
    auto task = TRY(taskRepo_->GetByIDAndAPIKey(taskId, apiKey));
    if (!hasText(task.ExternalTaskID))
        return fail("任务没有外部ID");
    // Success means the poll was queued, not that it ran; its outcome is not known here.
    memQueue_->EnqueueNow(queue::TaskTypePoll, queue::encodePayload(queue::PollPayload{task.ID}));
    return {};
}

Status TaskService::TriggerDownload(std::stop_token, std::string_view apiKey,
                                    std::string_view taskId) {
    auto task = TRY(taskRepo_->GetByIDAndAPIKey(taskId, apiKey));
    if (!hasText(task.VideoURL))
        return fail("任务没有视频URL");
    // A generated image came inline with the answer: once cleaned up, nothing can fetch it again.
    if (task.DownloadStatus == model::DownloadStatus::Removed &&
        !task.VideoURL->starts_with("http://") && !task.VideoURL->starts_with("https://"))
        return fail("文件已清理，没有可重新下载的地址");
    memQueue_->EnqueueNow(queue::TaskTypeDownload,
                          queue::encodePayload(queue::DownloadPayload{task.ID}));
    return {};
}

Result<model::Task> TaskService::GetByID(std::stop_token, std::string_view apiKey,
                                         std::string_view taskId) {
    auto task = taskRepo_->GetByIDAndAPIKey(taskId, apiKey);
    if (!task)
        return task;
    // FillQueuePositions works on a list, so the task is wrapped in one and taken out again. Its
    // failure is ignored as in List: the task is still returned.
    std::vector<model::Task> one{std::move(*task)};
    (void)taskRepo_->FillQueuePositions(one);
    return std::move(one.front());
}

Status TaskService::Delete(std::stop_token, std::string_view apiKey, std::string_view taskId) {
    // The key goes along with the id, so the repository can limit the deletion to the caller's
    // tasks.
    return taskRepo_->Delete(taskId, apiKey);
}

Result<int64_t> TaskService::DeleteAll(std::stop_token, std::string_view apiKey) {
    return taskRepo_->DeleteByAPIKey(apiKey);
}

std::shared_ptr<TaskService>
NewTaskService(std::shared_ptr<repository::TaskRepository> taskRepo,
               std::shared_ptr<repository::ProviderRepository> providerRepo,
               std::shared_ptr<repository::ModelRepository> modelRepo,
               std::shared_ptr<provider::Registry> registry,
               std::shared_ptr<queue::MemoryQueue> memQueue, std::chrono::milliseconds firstPoll,
               std::shared_ptr<config::ConfigStore> settings,
               std::shared_ptr<eventbus::ChannelBus> eventBus) {
    return std::make_shared<TaskService>(
        std::move(taskRepo), std::move(providerRepo), std::move(modelRepo), std::move(registry),
        std::move(memQueue), firstPoll, std::move(settings), std::move(eventBus));
}

} // namespace reelvane::service
