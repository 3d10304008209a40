/*
 * Reduces members that may come in several JSON types to plain strings. The extractors return an
 * empty string for a form they don't handle and report no error, so the caller decides whether
 * empty matters. Numeric times pass through wholeSeconds before they are formatted.
 */
#include "provider/mchannel/extract.h"

#include "provider/json_fields.h"
#include "support/time_text.h"

#include <boost/json/value.hpp>

#include <chrono>
#include <cmath>
#include <optional>

namespace reelvane::provider::mchannel {

namespace {

// Stored times count nanoseconds in 64 bits, which reach about 292 years either side of 1970.
constexpr int64_t kMaxSeconds = 9'000'000'000;

std::optional<int64_t> wholeSeconds(const boost::json::value& v) {
    if (const auto* i = v.if_int64()) {
        // A time in milliseconds such as 1700000000000 exceeds the limit and is dropped.
        if (*i < -kMaxSeconds || *i > kMaxSeconds)
            return std::nullopt;
        return *i;
    }
    if (const auto* d = v.if_double()) {
        // NaN needs its own test, because it would pass the range comparison.
        if (!std::isfinite(*d) || std::fabs(*d) > static_cast<double>(kMaxSeconds))
            return std::nullopt;
        return static_cast<int64_t>(std::trunc(*d));
    }
    return std::nullopt; // unsigned: only values beyond the signed range are kept so
}

} // namespace

std::string extractTaskID(const boost::json::value& data) {
    const boost::json::object* object = data.if_object();
    if (const auto* list = data.if_array(); list && !list->empty())
        object = list->front().if_object();
    if (!object)
        return {};
    const auto* id = object->if_contains("task_id");
    // A numeric id 42 becomes "42"; null becomes empty, like a missing id.
    return id ? json::textForm(*id) : std::string();
}

std::string extractURL(const boost::json::value& value) {
    if (const auto* s = value.if_string())
        return std::string(*s);
    if (const auto* list = value.if_array(); list && !list->empty())
        return json::textForm(list->front());
    return {};
}

std::string extractExpiresAt(const boost::json::value& value) {
    if (const auto* s = value.if_string())
        return std::string(*s);
    const auto seconds = wholeSeconds(value);
    if (!seconds)
        return {};
    // The offset is looked up for `at`, not for now, because daylight saving may differ between
    // the two.
    const std::chrono::sys_seconds at{std::chrono::seconds(*seconds)};
    return toRfc3339(Timestamp{at, localOffset(at)});
}

} // namespace reelvane::provider::mchannel
