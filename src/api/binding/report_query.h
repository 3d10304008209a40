#pragma once

#include "service/task_report.h"
#include "support/error.h"

namespace reelvane::api {
struct Request;
}

namespace reelvane::api::binding {

// A report asks for at most this many ids.
inline constexpr std::size_t kMaxReportIds = 10'000;

// The report's query: the list's filters, read and checked as bindListQuery does, or the task ids
// of the query key `ids` (separated by commas) or of a POST body {"ids":[...]}.
Result<service::ReportQuery> bindReportQuery(const Request& req);

} // namespace reelvane::api::binding
