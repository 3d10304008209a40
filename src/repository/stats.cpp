/*
 * Writes the task counts as a JSON object with lower-case keys, one for each field of Stats, zeros
 * included.
 */
#include "repository/stats.h"

#include <boost/json.hpp>

namespace reelvane::repository {

boost::json::object toJson(const Stats& s) {
    return {
        {"total", s.Total},         {"pending", s.Pending}, {"processing", s.Processing},
        {"completed", s.Completed}, {"failed", s.Failed},   {"downloaded", s.Downloaded},
        {"cancelled", s.Cancelled}, {"queued", s.Queued},
    };
}

} // namespace reelvane::repository
