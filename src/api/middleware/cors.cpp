/*
 * Decides from the Host and Origin headers whether a request may go on. The host is tested first,
 * then the origin, and an allowed cross-origin OPTIONS request is answered on the spot. Other
 * allowed cross-origin requests go on with their origin in the decision, which is the value
 * addCorsHeaders needs for the final answer.
 */
#include "api/middleware/cors.h"

#include <algorithm>
#include <cctype>

namespace reelvane::api::middleware {

namespace {

constexpr std::string_view kAllowMethods = "GET,POST,PUT,PATCH,DELETE,OPTIONS";
constexpr std::string_view kAllowHeaders = "Origin,Content-Type,Accept,X-Api-Key,Authorization";

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// One to five digits; the numeric range is not tested.
bool isPort(std::string_view s) {
    return !s.empty() && s.size() <= 5 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits "name[:port]" ("[::1]:8080" included); the port part keeps its colon. False when what
// follows the name is not a port.
bool splitHost(std::string_view host, std::string_view& name, std::string_view& port) {
    std::size_t end = 0;
    if (host.starts_with('[')) {
        end = host.find(']');
        if (end == std::string_view::npos)
            return false;
        // Steps past the bracket so that it stays in the name: "[::1]:8080" splits into "[::1]"
        // and ":8080".
        ++end;
    } else {
        // Without a colon the end is the host's length and the port comes out empty. A bare "::1"
        // gives an empty name and the port "::1", which fails the test below.
        end = std::min(host.find(':'), host.size());
    }
    name = host.substr(0, end);
    port = host.substr(end);
    return port.empty() || (port.front() == ':' && isPort(port.substr(1)));
}

Response refused(std::string_view why) {
    return Response::error(403, why);
}

} // namespace

// An empty or missing Host gives an empty name, which matches none of the three and is refused.
bool isLoopbackHost(std::string_view host) {
    std::string_view name, port;
    if (!splitHost(host, name, port))
        return false;
    return equalsNoCase(name, "localhost") || name == "127.0.0.1" || name == "[::1]";
}

bool isSameOrigin(std::string_view host, std::string_view origin) {
    if (origin.empty())
        return true;
    if (origin.starts_with("http://"))
        return origin.substr(7) == host;
    if (origin.starts_with("https://"))
        return origin.substr(8) == host;
    return false;
}

CorsPolicy::CorsPolicy(std::vector<std::string> extraOrigins)
    : extraOrigins_(std::move(extraOrigins)) {}

bool CorsPolicy::isAllowedOrigin(std::string_view host, std::string_view origin) const {
    if (origin == kAppOrigin)
        return true;
    if (std::find(extraOrigins_.begin(), extraOrigins_.end(), origin) != extraOrigins_.end())
        return true;
    // The program's own pages under the other loopback name, at the port the browser used.
    std::string_view name, port;
    if (!splitHost(host, name, port))
        return false;
    for (std::string_view own : {"http://localhost", "http://127.0.0.1"})
        if (origin.size() == own.size() + port.size() && origin.starts_with(own) &&
            origin.substr(own.size()) == port)
            return true;
    return false;
}

CorsDecision CorsPolicy::check(const Request& req) const {
    const std::string host = req.header("Host");
    if (!isLoopbackHost(host))
        return {refused("不允许的主机"), {}};
    std::string origin = req.header("Origin");
    // A same-origin OPTIONS request also leaves here, with an empty decision, and is not treated
    // as a preflight.
    if (isSameOrigin(host, origin))
        return {};
    if (!isAllowedOrigin(host, origin))
        return {refused("不允许的来源"), {}};
    if (req.method == "OPTIONS") {
        Response preflight;
        preflight.status = 204;
        // The origin is named rather than "*", because browsers reject the wildcard for requests
        // with credentials. Vary tells caches that the answer depends on the Origin.
        preflight.headers = {
            {"Access-Control-Allow-Credentials", "true"},
            {"Access-Control-Allow-Headers", std::string(kAllowHeaders)},
            {"Access-Control-Allow-Methods", std::string(kAllowMethods)},
            {"Access-Control-Allow-Origin", origin},
            {"Vary", "Origin"},
        };
        // allowOrigin stays empty, as this answer already has its CORS headers.
        return {std::move(preflight), {}};
    }
    return {std::nullopt, std::move(origin)};
}

void addCorsHeaders(Response& res, std::string_view origin) {
    res.setHeader("Access-Control-Allow-Credentials", "true");
    res.setHeader("Access-Control-Expose-Headers", "Content-Length");
    res.setHeader("Access-Control-Allow-Origin", std::string(origin));
    res.setHeader("Vary", "Origin");
}

} // namespace reelvane::api::middleware
