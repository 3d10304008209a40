/*
 * Turns a JSON body into a library::CleanupRequest. parseJsonBody checks and builds the document,
 * and an ObjectReader then looks up one key at a time, treating null like an absent key. The first
 * wrong value ends the binding through TRY, and the rule that spans two keys comes last, once both
 * have been read.
 */
#include "api/binding/cleanup_request.h"

#include "api/binding/json_body.h"
#include "api/binding/json_reader.h"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <cmath>

namespace reelvane::api::binding {

namespace {

// A JSON number that is a whole number from 0 to `max`.
Result<std::int64_t> readCount(const boost::json::value& v, std::string_view name,
                               std::int64_t max) {
    const auto refused = [&] {
        return fail(fmt::format("{} 必须是不小于 0 的整数", name));
    };
    if (v.is_int64())
        return v.get_int64() >= 0 && v.get_int64() <= max ? Result<std::int64_t>(v.get_int64())
                                                          : refused();
    // Boost.JSON uses the unsigned kind only for integers past the int64 range, such as
    // 9223372036854775808.
    if (v.is_uint64())
        return v.get_uint64() <= std::uint64_t(max) ? Result<std::int64_t>(v.get_uint64())
                                                    : refused();
    // Numbers written 30.0 or 3e1 arrive as doubles and are taken as 30; 1.5 differs from its
    // floor and is refused.
    if (v.is_double() && v.get_double() >= 0 && v.get_double() <= double(max) &&
        std::floor(v.get_double()) == v.get_double())
        return std::int64_t(v.get_double());
    return refused();
}

} // namespace

Result<library::CleanupRequest> bindCleanupRequest(std::string_view body) {
    auto parsed = TRY(parseJsonBody(body));
    if (!parsed.is_object())
        return fail(wrongType("CleanupRequest", "object", parsed));
    ObjectReader reader(parsed.get_object(), "CleanupRequest");
    library::CleanupRequest r;
    if (const auto* v = reader.find("olderThanDays")) {
        // A century of days is plenty and keeps the cut-off time in range.
        auto days = TRY(readCount(*v, "olderThanDays", 36500));
        // The limit of 36500 passed above makes this narrowing exact.
        r.olderThanDays = int(days);
    }
    if (const auto* v = reader.find("keepBytes")) {
        auto bytes = TRY(readCount(*v, "keepBytes", INT64_MAX));
        r.keepBytes = bytes;
    }
    if (const auto* v = reader.find("dryRun")) {
        auto dry = TRY(readBool(*v, reader.where("dryRun")));
        r.dryRun = dry;
    }
    // A body holding only dryRun ends here.
    if (!r.olderThanDays && !r.keepBytes)
        return fail("请指定 olderThanDays 或 keepBytes");
    return r;
}

} // namespace reelvane::api::binding
