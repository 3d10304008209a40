/*
 * Formats a finished request as one log line, reusing the date and zone text that each thread
 * caches for the current second.
 */
#include "api/middleware/request_log.h"

#include "support/time_text.h"

#include <fmt/format.h>

namespace reelvane::api::middleware {

namespace {

// Local time formatting takes the time-zone lock; every line of the same second shares it.
struct SecondCache {
    std::int64_t second = -1;
    std::string head; // "2026-01-10T10:31:49"
    std::string zone; // "+08:00"
};

void appendTime(std::string& out, std::chrono::system_clock::time_point t) {
    thread_local SecondCache cache;
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    // Rounds down for times before 1970 too, so the remainder stays within 0 to 999: -1 ms gives
    // second -1 and remainder 999.
    const std::int64_t second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != cache.second) {
        const std::string full = toLogTime(system_clock::time_point(seconds(second)));
        cache.second = second;
        // The first 19 characters run up to the seconds; the next four, such as ".123", are
        // skipped and written fresh for each line.
        cache.head = full.substr(0, 19);
        cache.zone = full.substr(23);
    }
    fmt::format_to(std::back_inserter(out), "{}.{:03}{}", cache.head, ms - second * 1000,
                   cache.zone);
}

} // namespace

void appendAccessLine(std::string& out, const AccessRecord& r) {
    appendTime(out, r.finished);
    const double ms = std::chrono::duration<double, std::milli>(r.latency).count();
    // Without a "?" find gives npos and the whole target is kept.
    std::string_view path = r.target.substr(0, r.target.find('?'));
    fmt::format_to(std::back_inserter(out), " | {:3} | {:>8.3f}ms | {} | {} {}\n", r.status, ms,
                   r.client, r.method, path);
}

} // namespace reelvane::api::middleware
