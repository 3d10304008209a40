/*
 * Takes the caller's key from the request, answers 401 when there is none, and otherwise keeps it
 * on the request for later code.
 */
#include "api/middleware/apikey.h"

namespace reelvane::api::middleware {

std::optional<Response> ApiKeyAuth(Request& req) {
    std::string key = req.header("X-API-Key");
    if (key.empty())
        key = req.queryParam("api_key").value_or("");
    if (key.empty())
        return Response::error(401, "需要 API Key");
    req.apiKey = std::move(key);
    return std::nullopt;
}

std::string GetAPIKey(const Request& req) {
    return req.apiKey;
}

} // namespace reelvane::api::middleware
