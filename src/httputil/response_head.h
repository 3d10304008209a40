#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace reelvane::httputil {

// The status line and header fields of the final response of an exchange (after redirects).
// Names are kept in canonical form; a repeated field keeps its last value.
struct ResponseHead {
    long status = 0;
    std::map<std::string, std::string> headers;

    // The value of `name` (any spelling), or empty.
    std::string header(std::string_view name) const;
};

// "bytes FIRST-LAST/TOTAL"; `total` is absent for "*".
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::optional<std::int64_t> total;
};
std::optional<ContentRange> parseContentRange(std::string_view value);

// A non-negative decimal length such as Content-Length.
std::optional<std::int64_t> parseLength(std::string_view value);

// Retry-After as delta-seconds or an HTTP date (IMF-fixdate, RFC 850 or asctime form), measured
// from `now`; a date in the past is a pause of zero, and a number too large to hold is the
// largest pause. Anything else (a negative number, say): none.
std::optional<std::chrono::seconds> parseRetryAfter(std::string_view value,
                                                    std::chrono::system_clock::time_point now);

} // namespace reelvane::httputil
