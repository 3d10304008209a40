#include "api/handler/task_handler.h"

#include "api/binding/create_task.h"
#include "api/binding/list_query.h"
#include "api/binding/report_query.h"
#include "config/config_json.h"
#include "config/config_store.h"
#include "model/json_form.h"
#include "notify/batch_tracker.h"
#include "provider/registry.h"
#include "service/report_csv.h"
#include "service/task_report.h"
#include "service/task_service.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <chrono>

namespace reelvane::api::handler {

namespace json = boost::json;

namespace {

constexpr std::string_view MsgTaskNotFound = "任务不存在";
// Delete looks only at whether the service succeeded, so one text has to cover both a missing task
// and one the caller may not delete.
constexpr std::string_view MsgDeleteRefused = "任务不存在或无权删除";
constexpr std::string_view MsgTaskDeleted = "任务已删除";
constexpr std::string_view MsgAllDeleted = "已删除所有任务";
constexpr std::string_view MsgPollTriggered = "已触发轮询";
constexpr std::string_view MsgDownloadTriggered = "已触发下载";

// "tasks-20260110-153000.csv", local time.
std::string reportFileName() {
    const std::string local = service::report_csv::localTime(nowUtc());
    std::string stamp;
    for (const char c : local)
        if (c >= '0' && c <= '9')
            stamp += c;
    // A stamp of "20260110153000" is cut after the 8 date digits into "20260110" and "153000".
    // substr(8) throws if the stamp has fewer than 8 digits, so the time text must start with a
    // full date.
    return fmt::format("tasks-{}-{}.csv", stamp.substr(0, 8), stamp.substr(8));
}

// The rest of a report, for the server to send as it reads it.
class ReportBody final : public BodyStream {
public:
    explicit ReportBody(std::shared_ptr<service::TaskReportStream> report)
        : report_(std::move(report)) {}

    std::expected<std::string, std::string> next(std::stop_token token) override {
        auto piece = report_->Next(token);
        if (!piece)
            return std::unexpected(piece.error().text);
        return std::move(*piece);
    }

private:
    std::shared_ptr<service::TaskReportStream> report_;
};

} // namespace

// `batches` may be null, and SubmitBatch checks for that; the other three are used without a check
// and must be set.
TaskHandler::TaskHandler(std::shared_ptr<service::TaskService> taskService,
                         std::shared_ptr<provider::Registry> registry,
                         std::shared_ptr<config::ConfigStore> settings,
                         std::shared_ptr<notify::BatchTracker> batches)
    : taskService_(std::move(taskService)), registry_(std::move(registry)),
      settings_(std::move(settings)), batches_(std::move(batches)) {}

Response TaskHandler::Submit(Request& req) {
    auto create = binding::bindCreateTask(req.body);
    if (!create)
        return Response::error(400, create.error().text);
    const auto result = taskService_->Submit(req.token, req.apiKey, *create);
    // Once the body binds, the status is 200 whatever came of the submission; the client has to
    // read the outcome from the result.
    return Response::json(200, service::toJson(result));
}

Response TaskHandler::SubmitBatch(Request& req) {
    auto batch = binding::bindCreateTaskBatch(req.body);
    if (!batch)
        return Response::error(400, batch.error().text);
    const auto result = taskService_->SubmitBatch(req.token, req.apiKey, *batch);
    if (batches_) {
        std::vector<std::string> created;
        // Entries without a task ID created nothing to follow: results with the IDs "a", "" and
        // "c" make the tracker hear of "a" and "c". Track is called even when the list ends up
        // empty.
        for (const auto& r : result.Results)
            if (!r.TaskID.empty())
                created.push_back(r.TaskID);
        batches_->Track(created);
    }
    return Response::json(200, service::toJson(result));
}

Response TaskHandler::List(Request& req) {
    auto query = binding::bindListQuery(req);
    if (!query)
        return Response::error(400, query.error().text);
    auto result = taskService_->List(req.token, req.apiKey, *query);
    if (!result)
        return Response::error(500, result.error().text);
    return Response::json(200, service::toJson(*result));
}

Response TaskHandler::Get(Request& req) {
    auto task = taskService_->GetByID(req.token, req.apiKey, req.param("id"));
    if (!task)
        return Response::error(404, MsgTaskNotFound);
    return Response::json(200, model::toJson(*task));
}

Response TaskHandler::Delete(Request& req) {
    if (!taskService_->Delete(req.token, req.apiKey, req.param("id")))
        return Response::error(404, MsgDeleteRefused);
    return Response::message(MsgTaskDeleted);
}

Response TaskHandler::DeleteAll(Request& req) {
    auto count = taskService_->DeleteAll(req.token, req.apiKey);
    // This tests the result wrapper, not the number, so deleting 0 tasks still succeeds and
    // answers with "count": 0.
    if (!count)
        return Response::error(500, count.error().text);
    return Response::json(
        200, json::object{{"success", true}, {"message", MsgAllDeleted}, {"count", *count}});
}

Response TaskHandler::TriggerPoll(Request& req) {
    if (auto st = taskService_->TriggerPoll(req.token, req.apiKey, req.param("id")); !st)
        return Response::error(500, st.error().text);
    return Response::message(MsgPollTriggered);
}

Response TaskHandler::TriggerDownload(Request& req) {
    if (auto st = taskService_->TriggerDownload(req.token, req.apiKey, req.param("id")); !st)
        return Response::error(500, st.error().text);
    return Response::message(MsgDownloadTriggered);
}

Response TaskHandler::ListProviders(Request&) {
    // One snapshot serves the whole loop, so the entire list is judged by the same settings
    // object.
    const auto cfg = settings_->snapshot();
    json::array list;
    for (const auto& info : registry_->GetAllInfo())
        if (cfg->IsProviderEnabled(info.Name))
            list.emplace_back(provider::toJson(info));
    // Clients of this API get null, not [], when no provider is left.
    if (list.empty())
        return Response::json(200, nullptr);
    return Response::json(200, list);
}

Response TaskHandler::GetProvidersConfig(Request&) {
    const auto cfg = settings_->snapshot();
    json::object providers;
    // The provider map is optional. Without it, or with every entry disabled, the answer is
    // {"providers": {}}, unlike the provider list, which turns into null when empty.
    if (cfg->Providers)
        for (const auto& [name, entry] : *cfg->Providers)
            if (entry.Enabled)
                providers.emplace(name, config::toJson(entry));
    return Response::json(200, json::object{{"providers", std::move(providers)}});
}

Response TaskHandler::Export(Request& req) {
    auto query = binding::bindReportQuery(req);
    if (!query)
        return Response::error(400, query.error().text);
    auto report = taskService_->Report(req.apiKey, *query);
    // The header and the first page are read before the answer starts, so that a report that
    // cannot be read at all still answers 500; the rest is read as the caller takes it.
    std::string first;
    for (int piece = 0; piece < 2; ++piece) {
        auto part = report->Next(req.token);
        if (!part)
            return Response::error(500, part.error().text);
        first += *part;
    }
    Response res = Response::text(200, std::move(first), "text/csv; charset=utf-8");
    res.stream = std::make_shared<ReportBody>(std::move(report));
    res.setHeader("Content-Disposition",
                  fmt::format("attachment; filename=\"{}\"", reportFileName()));
    res.setHeader("Cache-Control", "no-store");
    return res;
}

Response TaskHandler::Estimates(Request& req) {
    auto estimates = taskService_->Estimates(req.token, req.apiKey);
    if (!estimates)
        return Response::error(500, estimates.error().text);
    return Response::json(200, service::toJson(*estimates));
}

std::shared_ptr<TaskHandler> NewTaskHandler(std::shared_ptr<service::TaskService> taskService,
                                            std::shared_ptr<provider::Registry> registry,
                                            std::shared_ptr<config::ConfigStore> settings,
                                            std::shared_ptr<notify::BatchTracker> batches) {
    return std::make_shared<TaskHandler>(std::move(taskService), std::move(registry),
                                         std::move(settings), std::move(batches));
}

} // namespace reelvane::api::handler
