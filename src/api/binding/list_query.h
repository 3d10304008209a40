#pragma once

#include "service/task_service.h"
#include "support/error.h"

namespace reelvane::api {
struct Request;
}

namespace reelvane::api::binding {

// Reads `provider`, `status`, `q`, `tag`, `starred`, `limit` and `offset` (first value of each)
// from the request's query. `starred` is 1 (or true) for starred tasks only, 0, false or empty for
// all; `tag` loses its surrounding white space. An absent limit is 50 and an absent offset 0; a parameter present with an empty value is
// 0. Limit and offset must be decimal integers; negative ones are accepted. The search text `q`
// loses its surrounding white space and may hold at most 500 characters.
Result<service::ListQuery> bindListQuery(const Request& req);

} // namespace reelvane::api::binding
