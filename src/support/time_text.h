#pragma once

#include "support/error.h"

#include <chrono>
#include <string>
#include <string_view>

namespace reelvane {

// A point in time together with the zone offset it was written or read with, so a stored value
// reads back in the form it was written.
struct Timestamp {
    std::chrono::sys_time<std::chrono::nanoseconds> at{};
    std::chrono::seconds offset{0};

    friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

Timestamp nowUtc();
// Now, with the local zone's offset.
Timestamp nowLocal();
// The local zone's offset at `t`.
std::chrono::seconds localOffset(std::chrono::system_clock::time_point t);

// Database text: "2026-01-10 02:31:49.1234+00:00" (fraction without trailing zeros, none when 0).
std::string toDbText(const Timestamp& t);
Result<Timestamp> parseDbText(std::string_view text);

// RFC 3339 with up to nine fractional digits (trailing zeros dropped) and "Z" for offset zero.
std::string toRfc3339(const Timestamp& t);
// Accepts RFC 3339 ("T" or " " between date and time, any fraction, "Z" or an offset).
Result<Timestamp> parseRfc3339(std::string_view text);

// Local time, RFC 3339 with exactly three fractional digits: the log's time form.
std::string toLogTime(std::chrono::system_clock::time_point t);

int64_t unixMillis(std::chrono::system_clock::time_point t);

// `t` as a clock time, clamped to the range the clock can hold (about 1678 to 2262 with
// nanosecond ticks), so that dates from clients or files far in the past or future compare
// sensibly instead of overflowing.
std::chrono::system_clock::time_point clampToClock(std::chrono::sys_seconds t);

} // namespace reelvane
