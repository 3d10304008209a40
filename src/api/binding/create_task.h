#pragma once

#include "service/task_service.h"
#include "support/error.h"

#include <boost/json/object.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::api::binding {

inline constexpr std::size_t kMaxBatchSize = 1000;
inline constexpr std::size_t kMaxQueueSize = 10'000;

// Decodes and checks the body of a task submission. Fails with the decoder's message, or with one
// line per broken rule ("Key: 'CreateTaskRequest.Prompt' Error:Field validation for 'Prompt'
// failed on the 'required' tag").
Result<service::CreateTaskRequest> bindCreateTask(std::string_view body);

// The same for a JSON list of at most kMaxBatchSize submissions. When elements break rules, each
// failing element adds its lines prefixed by "[n]: ", n counting the failing elements from 0 (the
// first 100 of them, then one line counting the rest); the batch is then refused as a whole.
Result<std::vector<service::CreateTaskRequest>> bindCreateTaskBatch(std::string_view body);

// The same for the body of POST /api/queue: 1 to kMaxQueueSize submissions.
Result<std::vector<service::CreateTaskRequest>> bindQueueBatch(std::string_view body);

// The fields a JSON object holds, laid over `req` (absent and null keys leave a field alone),
// then the rules of one request. `req` may be changed even when it fails.
Status bindCreateTaskPatch(std::string_view body, service::CreateTaskRequest& req);

// Whether the object names (with a value other than null) any field of a create request.
bool holdsRequestFields(const boost::json::object& object);

// The broken rules of one request, one line each, in field order; empty when it is valid.
std::vector<std::string> validateCreateTask(const service::CreateTaskRequest& req);

} // namespace reelvane::api::binding
