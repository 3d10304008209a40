#pragma once

#include "api/http_types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace reelvane::api::server {

// Statuses whose answers never carry a body (1xx, 204, 304).
bool statusForbidsBody(int status);

std::string_view reasonPhrase(int status);

// How the end of a body is told: by its length, by chunks, or by closing the connection.
enum class Framing { length, chunked, close };

// Appends the status line and headers of `res`, ending with the empty line. Content-Length is
// `contentLength` unless the status forbids a body or the body is framed otherwise. `keepAlive`
// decides the Connection header: "close" when the connection ends after this answer;
// "keep-alive" only for HTTP/1.0 callers.
void appendResponseHead(std::string& out, const Response& res, std::uint64_t contentLength,
                        bool keepAlive, bool http10, Framing framing = Framing::length);

} // namespace reelvane::api::server
