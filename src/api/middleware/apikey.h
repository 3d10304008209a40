#pragma once

#include "api/http_types.h"

#include <optional>
#include <string>

namespace reelvane::api::middleware {

// Guards the routes under /api. The key comes from the X-API-Key header, or from the query
// parameter `api_key` when the header is empty or absent. Any non-empty text is accepted and
// stored on the request; without one the answer is 401 and the handler does not run.
std::optional<Response> ApiKeyAuth(Request& req);

// The key stored by ApiKeyAuth; empty when none was stored.
std::string GetAPIKey(const Request& req);

} // namespace reelvane::api::middleware
