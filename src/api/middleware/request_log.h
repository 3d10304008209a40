#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace reelvane::api::middleware {

// What the request log says about one finished request.
struct AccessRecord {
    std::chrono::system_clock::time_point finished;
    int status = 0;
    std::chrono::steady_clock::duration latency{};
    std::string_view client; // address without the port
    std::string_view method;
    std::string_view target; // as received; the query is never written (it may carry the key)
};

// Appends one line with its line break:
// "2026-01-10T10:31:49.123+08:00 | 200 |    0.215ms | 127.0.0.1 | GET /healthz"
void appendAccessLine(std::string& out, const AccessRecord& record);

// Where finished lines go; the program writes them to standard output (see AccessLogQueue).
using AccessLogSink = std::function<void(std::string_view line)>;

} // namespace reelvane::api::middleware
