#include "api/handler/task_control_handler.h"

#include "api/handler/control_answer.h"
#include "service/task_control.h"

#include <boost/json.hpp>

namespace reelvane::api::handler {

namespace {

using Code = service::ControlResult::Code;

} // namespace

TaskControlHandler::TaskControlHandler(std::shared_ptr<service::TaskControl> control)
    : control_(std::move(control)) {}

Response TaskControlHandler::Cancel(Request& req) {
    const auto result = control_->Cancel(req.apiKey, req.param("id"));
    if (result.code != Code::Done)
        return controlFailure(result);
    return Response::message(result.text);
}

Response TaskControlHandler::Retry(Request& req) {
    const auto result = control_->Retry(req.token, req.apiKey, req.param("id"));
    if (result.code != Code::Done)
        return controlFailure(result);
    return Response::json(200, service::toJson(result.submission));
}

std::shared_ptr<TaskControlHandler>
NewTaskControlHandler(std::shared_ptr<service::TaskControl> control) {
    return std::make_shared<TaskControlHandler>(std::move(control));
}

} // namespace reelvane::api::handler
