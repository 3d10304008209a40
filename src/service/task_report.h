#pragma once

#include "support/error.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::repository {
class TaskRepository;
}

namespace reelvane::service {

// What a report holds: the key's tasks meeting the list's filters, or, when `IDs` is set, the
// key's tasks among those ids in their order.
struct ReportQuery {
    std::string Provider;
    std::string Status;
    std::string Search;
    std::optional<std::vector<std::string>> IDs;
};

// The report as CSV text (report_csv). Reads a page at a time, so other requests get the database
// between pages however many tasks the report holds. Stops with an error once `token` is stopped.
Result<std::string> BuildTaskReport(repository::TaskRepository& repo, std::stop_token token,
                                    std::string_view apiKey, const ReportQuery& query);

} // namespace reelvane::service
