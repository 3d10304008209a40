/*
 * Looks up response headers and turns the values that downloads and retries depend on into
 * numbers, ranges and pauses. The public parsers trim the value and accept it only if the whole of
 * it fits the expected form; otherwise they give an empty optional, never a partial result.
 */
#include "httputil/response_head.h"

#include "httputil/headers.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace reelvane::httputil {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be consumed: from_chars takes no plus sign, "12x" fails the end test, "-5"
// the sign test, and a number beyond 64 bits sets ec.
std::optional<std::int64_t> parseNumber(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::time_t> parseHttpDate(const std::string& text) {
    // The three forms HTTP allows; senders must use the first.
    for (const char* format :
         {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        // Reset for each format, because a failed strptime can leave fields half filled.
        std::tm tm{};
        const char* end = ::strptime(text.c_str(), format, &tm);
        // timegm reads the fields as UTC; mktime would apply the local time zone.
        if (end && *end == '\0')
            return ::timegm(&tm);
    }
    return std::nullopt;
}

} // namespace

std::string ResponseHead::header(std::string_view name) const {
    const auto it = headers.find(canonicalHeaderName(name));
    return it == headers.end() ? std::string() : it->second;
}

std::optional<std::int64_t> parseLength(std::string_view value) {
    return parseNumber(trim(value));
}

std::optional<ContentRange> parseContentRange(std::string_view value) {
    value = trim(value);
    if (!value.starts_with("bytes "))
        return std::nullopt;
    value.remove_prefix(6);
    const auto dash = value.find('-');
    const auto slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash)
        return std::nullopt;
    const auto first = parseNumber(value.substr(0, dash));
    const auto last = parseNumber(value.substr(dash + 1, slash - dash - 1));
    if (!first || !last || *last < *first)
        return std::nullopt;
    ContentRange range{*first, *last, std::nullopt};
    const std::string_view total = value.substr(slash + 1);
    if (total != "*") {
        range.total = parseNumber(total);
        // Positions count from zero, so last must lie below the total: "bytes 600-999/1000" is
        // accepted, "bytes 600-1000/1000" is not.
        if (!range.total || *range.total <= *last)
            return std::nullopt;
    }
    return range;
}

std::optional<std::chrono::seconds> parseRetryAfter(std::string_view value,
                                                    std::chrono::system_clock::time_point now) {
    using std::chrono::seconds;
    value = trim(value);
    // Digits alone mean delta-seconds. "-5" goes on to the date formats, matches none and gives
    // nothing.
    if (!value.empty() && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t delta = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), delta);
        return ec == std::errc::result_out_of_range ? seconds::max() : seconds(delta);
    }
    const auto when = parseHttpDate(std::string(value));
    if (!when)
        return std::nullopt;
    // In whole seconds: the clock's own unit cannot hold dates a few centuries away. The date is
    // a whole second, so this rounds up: a date one and a half seconds away is not retried
    // after one.
    const auto wait = seconds(*when) - std::chrono::floor<seconds>(now.time_since_epoch());
    // With now at 10.5 s and a date at 12 s, the floor is 10 and the wait 2 s.
    return std::max(seconds(0), wait);
}

} // namespace reelvane::httputil
