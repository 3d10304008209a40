#pragma once

#include "api/http_types.h"
#include "service/task_control.h"

namespace reelvane::api::handler {

// The answer to a control request that was not done: 404 for a task the key does not own, 409
// for one in the wrong state, 500 otherwise; the error is the result's text.
inline Response controlFailure(const service::ControlResult& r) {
    using Code = service::ControlResult::Code;
    switch (r.code) {
    case Code::NotFound:
        return Response::error(404, r.text);
    case Code::Conflict:
        return Response::error(409, r.text);
    default:
        return Response::error(500, r.text);
    }
}

} // namespace reelvane::api::handler
