/*
 * Turns the queue's HTTP routes into calls on the task service, the queue control and the sender,
 * and their results into status codes. State, moves, edits and retries go to the control with the
 * request's access key, while pausing and resuming go to the sender without one. Pause, Resume and
 * RetryFailed share one reading of the optional provider: an empty name passes through, a name the
 * control does not know answers 400. Queuing keeps a set order: the tasks go to the service, the
 * control is told, and the created ones reach the batch tracker if there is one.
 */
#include "api/handler/queue_handler.h"

#include "api/binding/create_task.h"
#include "api/binding/json_body.h"
#include "api/binding/json_reader.h"
#include "api/handler/control_answer.h"
#include "model/json_form.h"
#include "notify/batch_tracker.h"
#include "service/queue_control.h"
#include "service/queue_sender.h"
#include "service/task_service.h"

#include <boost/json.hpp>
#include <fmt/format.h>

namespace reelvane::api::handler {

namespace json = boost::json;

namespace {

constexpr std::string_view MsgPaused = "队列已暂停";
constexpr std::string_view MsgResumed = "队列已继续";

// The optional {"provider":"<name>"} of pause, resume and retry-failed; an empty body names none.
Result<std::string> providerOf(const Request& req) {
    std::string provider;
    // npos here means the body is empty or plain whitespace, so it is not parsed and does not fail
    // as bad JSON.
    if (req.body.find_first_not_of(" \t\r\n") == std::string::npos)
        return provider;
    auto doc = binding::parseJsonBody(req.body);
    if (!doc)
        return fail(doc.error());
    // A body of plain null counts as no provider as well, while a list or a number is a wrong
    // type.
    if (doc->is_null())
        return provider;
    if (!doc->is_object())
        return fail(binding::wrongType("body", "object", *doc));
    binding::ObjectReader r(doc->get_object(), "body");
    r.text("provider", provider);
    // The read above gives no result that is looked at; a failure shows only in the status, which
    // must be checked before the name is used.
    if (auto st = r.status(); !st)
        return fail(st.error());
    return provider;
}

} // namespace

QueueHandler::QueueHandler(std::shared_ptr<service::TaskService> taskService,
                           std::shared_ptr<service::QueueControl> control,
                           std::shared_ptr<service::QueueSender> sender,
                           std::shared_ptr<notify::BatchTracker> batches)
    : taskService_(std::move(taskService)), control_(std::move(control)),
      sender_(std::move(sender)), batches_(std::move(batches)) {}

Response QueueHandler::Queue(Request& req) {
    auto batch = binding::bindQueueBatch(req.body);
    if (!batch)
        return Response::error(400, batch.error().text);
    const auto result = taskService_->Queue(req.apiKey, *batch);
    // Told only after the service has handled the batch, and even when no task came of it.
    control_->Queued();
    if (batches_) {
        std::vector<std::string> created;
        // A request that gave no task has an empty TaskID and is left out: of three results with
        // one such, two ids are tracked.
        for (const auto& r : result.Results)
            if (!r.TaskID.empty())
                created.push_back(r.TaskID);
        batches_->Track(created);
    }
    return Response::json(200, service::toJson(result));
}

Response QueueHandler::State(Request& req) {
    auto state = control_->State(req.apiKey);
    if (!state)
        return Response::error(500, state.error().text);
    return Response::json(200, service::toJson(*state));
}

Result<std::string> QueueHandler::namedProvider(const Request& req) const {
    auto provider = providerOf(req);
    // A failed reading skips this test and is returned with its own error, so callers handle both
    // failures through the one result.
    if (provider && !provider->empty() && !control_->KnowsProvider(*provider))
        return fail(fmt::format("不支持的渠道: {}", *provider));
    return provider;
}

Response QueueHandler::Pause(Request& req) {
    auto provider = namedProvider(req);
    if (!provider)
        return Response::error(400, provider.error().text);
    if (auto st = sender_->Pause(*provider, service::kPauseByUser); !st)
        return Response::error(500, st.error().text);
    return Response::message(MsgPaused);
}

Response QueueHandler::Resume(Request& req) {
    auto provider = namedProvider(req);
    if (!provider)
        return Response::error(400, provider.error().text);
    if (auto st = sender_->Resume(*provider, service::kPauseByUser); !st)
        return Response::error(500, st.error().text);
    return Response::message(MsgResumed);
}

Response QueueHandler::Move(Request& req) {
    auto doc = binding::parseJsonBody(req.body);
    if (!doc)
        return Response::error(400, doc.error().text);
    const auto* to = doc->is_object() ? doc->get_object().if_contains("to") : nullptr;
    const bool front = to && *to == "front";
    // The value is compared as JSON, so a number or null equals neither word and is refused;
    // {"to":"back"} passes with front false and goes on as a move to the back.
    if (!to || (!front && *to != "back"))
        return Response::error(400, R"("to" 必须是 "front" 或 "back")");
    const auto result = control_->Move(req.apiKey, req.param("id"), front);
    if (result.code != service::ControlResult::Code::Done)
        return controlFailure(result);
    return Response::message(result.text);
}

Response QueueHandler::Edit(Request& req) {
    using Code = service::EditResult::Code;
    // The body is bound inside the callback, onto the request the control supplies, so this
    // handler does not fetch the task itself.
    const auto result = control_->Edit(req.apiKey, req.param("id"), [&](auto& request) {
        return binding::bindCreateTaskPatch(req.body, request);
    });
    switch (result.code) {
    case Code::Done:
        return Response::json(200, model::toJson(result.task));
    case Code::NotFound:
        return Response::error(404, result.text);
    case Code::Conflict:
        return Response::error(409, result.text);
    case Code::Invalid: {
        json::object body{{"success", false}, {"error", result.text}};
        if (!result.errors.empty()) {
            json::array errors;
            for (const auto& e : result.errors)
                errors.emplace_back(e);
            body.emplace("errors", std::move(errors));
        }
        return Response::json(400, body);
    }
    // Failed leaves the switch for the shared 500 below; without a default label, the compiler can
    // warn when a new code is not handled.
    case Code::Failed:
        break;
    }
    return Response::error(500, result.text);
}

Response QueueHandler::RetryFailed(Request& req) {
    auto provider = namedProvider(req);
    if (!provider)
        return Response::error(400, provider.error().text);
    // An empty provider is passed on as it is, and a count of 0 is still answered as a success.
    auto count = control_->RetryFailed(req.apiKey, *provider);
    if (!count)
        return Response::error(500, count.error().text);
    return Response::json(200, json::object{{"success", true},
                                            {"message", fmt::format("已重新排队 {} 个失败任务",
                                                                    *count)},
                                            {"count", *count}});
}

std::shared_ptr<QueueHandler> NewQueueHandler(std::shared_ptr<service::TaskService> taskService,
                                              std::shared_ptr<service::QueueControl> control,
                                              std::shared_ptr<service::QueueSender> sender,
                                              std::shared_ptr<notify::BatchTracker> batches) {
    return std::make_shared<QueueHandler>(std::move(taskService), std::move(control),
                                          std::move(sender), std::move(batches));
}

} // namespace reelvane::api::handler
