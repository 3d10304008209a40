#pragma once

#include "api/http_types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Who may call the local API. Only loopback host names are answered (a page on another site
// cannot reach us through a rebound DNS name), and only the program's own page origins plus the
// configured extra ones may call across origins; everyone else is refused before any handler.
namespace reelvane::api::middleware {

// The origin of the pages inside the program's window.
inline constexpr std::string_view kAppOrigin = "app://main";

// "localhost", "127.0.0.1" or "[::1]", each with or without ":port".
bool isLoopbackHost(std::string_view host);

// No Origin, or "http://" / "https://" followed by the request's own Host.
bool isSameOrigin(std::string_view host, std::string_view origin);

struct CorsDecision {
    // Set when the request is answered here: 403 for a refused host or origin, 204 for a preflight.
    std::optional<Response> answer;
    // The cross-origin caller to name in the answer's CORS headers; empty for same-origin calls.
    std::string allowOrigin;
};

class CorsPolicy {
public:
    explicit CorsPolicy(std::vector<std::string> extraOrigins = {});

    CorsDecision check(const Request& req) const;

    // A cross-origin caller we serve: the window, this server under a loopback name at the port
    // the request was sent to, or one of the configured origins.
    bool isAllowedOrigin(std::string_view host, std::string_view origin) const;

private:
    std::vector<std::string> extraOrigins_;
};

// The headers every answer to an allowed cross-origin request carries.
void addCorsHeaders(Response& res, std::string_view origin);

} // namespace reelvane::api::middleware
