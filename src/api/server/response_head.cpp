#include "api/server/response_head.h"

#include <fmt/format.h>

#include <strings.h>

namespace reelvane::api::server {

bool statusForbidsBody(int status) {
    return status < 200 || status == 204 || status == 304;
}

std::string_view reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Content";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // An unlisted status still goes out with its number: 418 gives "418 Unknown".
    default:
        return "Unknown";
    }
}

void appendResponseHead(std::string& out, const Response& res, std::uint64_t contentLength,
                        bool keepAlive, bool http10, Framing framing) {
    auto it = std::back_inserter(out);
    fmt::format_to(it, "HTTP/1.1 {} {}\r\n", res.status, reasonPhrase(res.status));
    for (const auto& [name, value] : res.headers) {
        // The server owns the framing headers.
        if (::strcasecmp(name.c_str(), "Content-Length") == 0 ||
            ::strcasecmp(name.c_str(), "Connection") == 0 ||
            ::strcasecmp(name.c_str(), "Transfer-Encoding") == 0)
            continue;
        out.append(name).append(": ").append(value).append("\r\n");
    }
    if (framing == Framing::chunked)
        out.append("Transfer-Encoding: chunked\r\n");
    else if (framing == Framing::length && !statusForbidsBody(res.status))
        fmt::format_to(it, "Content-Length: {}\r\n", contentLength);
    if (!keepAlive)
        out.append("Connection: close\r\n");
    else if (http10)
        out.append("Connection: keep-alive\r\n");
    out.append("\r\n");
}

} // namespace reelvane::api::server
