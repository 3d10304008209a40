#pragma once

#include <boost/json/object.hpp>

#include <cstdint>

namespace reelvane::repository {

// Task counts of one access key (and provider, when asked). "submitted" and "processing" both
// count as Processing.
struct Stats {
    int64_t Total = 0;
    int64_t Pending = 0;
    int64_t Processing = 0;
    int64_t Completed = 0;
    int64_t Failed = 0;
    int64_t Downloaded = 0;
    int64_t Cancelled = 0;
    int64_t Queued = 0;

    friend bool operator==(const Stats&, const Stats&) = default;
};

boost::json::object toJson(const Stats& s);

} // namespace reelvane::repository
